/*
 * Runs the library's view model against a real CaptureLibrary that writes into an isolated data
 * folder, while the trash, the text recognition and the clock are supplied by the test. Before
 * each test init() builds the environment, the preferences, the library and the model in that
 * order, since each needs the one before, and cleanup() takes them down in reverse. Tests fill the
 * library through store(), which blocks until each picture has been reported stored, then click,
 * search or trash through the model and read back its selection, focus, counts and signals.
 * Alerts, trashed paths and open recognitions collect in members that init() clears.
 */
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/StandIns/LibraryAnswers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "LibraryFakes.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QDir>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

using Clicks = QList<std::pair<int, int>>; // position, modifiers

namespace {

// A fixed zone keeps the day limits, and so the sections, independent of the machine's own. It
// stands before friday, which is initialized from it.
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
// The model's "now" in each test. Captures up to 945 minutes older, back to 00:00, still belong to
// this day.
const QDateTime friday(QDate(2025, 12, 12), QTime(15, 45), berlin);

} // namespace

// The library's view model over a real library in a temporary folder: filters, search and sections as
// the model applies them, the selection with clicks and arrow keys, and the item actions.
class LibraryModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    // The recognition the library asks for, answered by the test; it outlives the library.
    FakeTextRecognizing m_recognizer;
    // Declared before the model that is built over it, so that plain member destruction would also
    // take the model first.
    std::unique_ptr<CaptureLibrary> m_library;
    std::unique_ptr<LibraryModel> m_model;
    QStringList m_alerts;
    QStringList m_trashed;
    // Read by the trash function at the moment of the call, so a test can change it between two
    // trashings.
    bool m_refuseTrash = false;
    // One entry for each time the recognizer was asked, in order; its size is how tests count
    // requests. The promises are held here because a QPromise destroyed unfinished cancels its
    // future, and shared because a QPromise cannot be copied.
    QList<std::shared_ptr<QPromise<QString>>> m_recognitions;

    QString root() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    // Items stored at the given minutes before Friday 15:45, newest first in the library.
    QList<LibraryItem> store(const QList<int> &minutesBefore, LibraryCaptureSource source = LibraryCaptureSource::area)
    {
        // Keeps the order of the argument, not that of the display: store({ 30, 20, 10 }) returns
        // 15:15, 15:25, 15:35, so first() is the oldest, while displayed() starts with 15:35.
        QList<LibraryItem> added;
        for (int minutes : minutesBefore) {
            // Written by the callback through a reference, so this must stay alive until the
            // callback has run; the wait below sees to that before the next picture is saved.
            std::optional<LibraryItem> stored;
            m_library->saveNamed(PatternWindow::pattern(QSize(8, 8)), source, std::nullopt,
                friday.addSecs(-60 * minutes),
                [&stored](const CaptureLibrary::SavedCapture &saved) { stored = saved.item; });
            // Stored on the library's writer thread.
            (void)QTest::qWaitFor([&stored] { return stored.has_value(); }, 10000);
            added.append(*stored);
        }
        return added;
    }

    // Keeps the order of the items, so comparing two results checks the order as well as the
    // members.
    QList<QUuid> ids(const QList<LibraryItem> &items) const
    {
        QList<QUuid> result;
        for (const LibraryItem &item : items)
            result.append(item.id);
        return result;
    }

    // The displayed items' positions, 1-based, of a set of identifiers.
    QList<int> positions(const QSet<QUuid> &set) const
    {
        // Walks the display rather than the set, whose order is arbitrary: a set of tiles 4 and 2
        // gives { 2, 4 }. Identifiers that are not displayed are left out.
        QList<int> result;
        const QList<LibraryItem> shown = m_model->displayed();
        for (int i = 0; i < shown.size(); ++i) {
            if (set.contains(shown.at(i).id))
                result.append(i + 1);
        }
        return result;
    }

    // The 1-based place of one identifier in the display, or 0 if it is not shown. An empty
    // optional equals no identifier, so it gives 0 too.
    int position(const std::optional<QUuid> &id) const
    {
        const QList<LibraryItem> shown = m_model->displayed();
        for (int i = 0; i < shown.size(); ++i) {
            if (shown.at(i).id == id)
                return i + 1;
        }
        return 0;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with an empty library.
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_alerts.clear();
        m_trashed.clear();
        m_refuseTrash = false;
        CaptureLibrary::Environment environment;
        // Stands in for the system's trash. A refusal sets the error and records nothing;
        // otherwise the path is recorded before the file is removed, so an empty m_trashed shows
        // that no unrefused call was made.
        environment.trash = [this](const QString &path, QString *error) {
            if (m_refuseTrash) {
                *error = QStringLiteral("refused");
                return false;
            }
            m_trashed << path;
            return QFile::remove(path);
        };
        // Hands out a future that is started but has no answer yet. The recognition stays under
        // way until the test adds a result and finishes the promise.
        m_recognizer.text = [this](const QImage &) {
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            m_recognitions.append(promise);
            return promise->future();
        };
        m_recognitions.clear();
        environment.recognizer = &m_recognizer;
        m_library = std::make_unique<CaptureLibrary>(environment, *m_preferences, root());
        // The records become known only after the constructor has returned, so this runs the event
        // loop until they are there, before the model is built over them.
        QTRY_VERIFY(m_library->recordsKnown());
        connect(m_library.get(), &CaptureLibrary::alertWanted, this, [this](const QString &text) { m_alerts << text; });
        // A fixed locale and clock give section titles such as "Tuesday" on any machine and at any
        // time.
        LibraryModel::Environment model;
        model.calendar = LibraryCalendar(berlin, QLocale(QLocale::English, QLocale::UnitedStates));
        model.now = [] { return friday; };
        model.reduceMotion = [] { return true; };
        m_model = std::make_unique<LibraryModel>(*m_library, model);
    }

    void cleanup()
    {
        // Ends the recognitions a test left unanswered, so that no future is still open when the
        // library goes.
        for (const auto &promise : std::as_const(m_recognitions)) {
            if (!promise->future().isFinished())
                promise->finish();
        }
        m_recognitions.clear();
        // Users go before what they were built from: the model, the library, the preferences, and
        // last the environment that supplied the folders.
        m_model.reset();
        m_library.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void reloadsOnEveryChangeAndSelectsTheNewest()
    {
        QVERIFY(m_model->isEmpty());
        const QList<LibraryItem> added = store({ 30, 20, 10 });
        QCOMPARE(m_model->items().size(), 3);
        QCOMPARE(m_model->count(LibraryFilter::screenshots), 3);
        QCOMPARE(m_model->count(LibraryFilter::gifs), 0);
        // 15:15, 15:25 and 15:35 fall on the same day, so they share one section.
        QCOMPARE(m_model->sections().size(), 1);
        // The first capture was selected as it arrived, and a selection is never taken away by itself.
        QCOMPARE(m_model->selection(), QSet<QUuid> { added.first().id });
        QCOMPARE(m_model->focus(), added.first().id);
    }

    void queryAndFilterNarrowWithoutChangingCounts()
    {
        const QList<LibraryItem> added = store({ 10, 5 });
        store({ 60 * 24 * 3 }, LibraryCaptureSource::scrolling); // Tuesday
        QSignalSpy selection(m_model.get(), &LibraryModel::selectionChanged);
        // The spaces around the word and its capitals make no difference to the match.
        m_model->setQuery(QStringLiteral("  TUESDAY  "));
        QCOMPARE(m_model->visibleCount(), 1);
        QCOMPARE(m_model->sections().first().title, QStringLiteral("Tuesday"));
        // The counts take in the whole library, so a query that shows one capture leaves the total
        // at three.
        QCOMPARE(m_model->count(LibraryFilter::all), 3);
        // The selected capture was hidden: the first one shown is selected and focused instead.
        QCOMPARE(m_model->selection(), QSet<QUuid> { m_model->displayed().first().id });
        // A query of spaces alone counts as no query.
        m_model->setQuery(QStringLiteral("   "));
        QCOMPARE(m_model->visibleCount(), 3);
        m_model->setFilter(LibraryFilter::screenshots);
        QCOMPARE(m_model->visibleCount(), 2);
        // The scrolling capture is hidden by the filter just set and is still counted under its
        // own.
        QCOMPARE(m_model->count(LibraryFilter::scrolling), 1);
        // One change came when the query hid the selected capture, another when the filter hid the
        // scrolling capture selected in its place. Further signals are allowed.
        QVERIFY(selection.size() >= 2);
    }

    // The search keeps each record's text between keys; a change of a record reaches the results.
    void aSearchFollowsAChangedNote()
    {
        const QList<LibraryItem> added = store({ 10, 5 });
        m_model->setQuery(QStringLiteral("budget"));
        QCOMPARE(m_model->visibleCount(), 0);
        QVERIFY(m_library->setNote(QStringLiteral("Q3 Budget"), added.first().id));
        // The query is not entered again: the changed record alone must bring the new result, and
        // it may arrive only after the event loop has run.
        QTRY_COMPARE(m_model->visibleCount(), 1);
        QCOMPARE(m_model->displayed().first().id, added.first().id);
        // The note is replaced, not extended, so a text kept from "Q3 Budget" would wrongly go on
        // matching here.
        QVERIFY(m_library->setNote(QStringLiteral("Q3 plan"), added.first().id));
        QTRY_COMPARE(m_model->visibleCount(), 0);
    }

    void clearedByUserKeepsTheSelectionEmpty()
    {
        const QList<LibraryItem> added = store({ 10, 5 });
        m_model->click(added.last().id, Qt::NoModifier);
        // A Control-click on the one selected tile takes it out and leaves the selection empty,
        // but the focus stays on that tile.
        m_model->click(added.last().id, Qt::ControlModifier);
        QVERIFY(m_model->selection().isEmpty());
        QVERIFY(m_model->clearedByUser());
        QCOMPARE(m_model->focus(), added.last().id);
        // A new capture would otherwise be selected when nothing is; after the user emptied the
        // selection it must not be.
        store({ 1 });
        QVERIFY(m_model->selection().isEmpty());
    }

    void clicks_data()
    {
        QTest::addColumn<int>("focus"); // position clicked plainly first; 0: none
        QTest::addColumn<Clicks>("clicks");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("focused");

        QTest::newRow("plain") << 0 << Clicks { { 3, 0 } } << QList<int> { 3 } << 3;
        QTest::newRow("plain twice") << 0 << Clicks { { 3, 0 }, { 3, 0 } } << QList<int> { 3 } << 3;
        QTest::newRow("control adds") << 2 << Clicks { { 4, int(Qt::ControlModifier) } } << QList<int> { 2, 4 } << 4;
        // With both keys held only tile 5 joins tile 2; a Shift range would have given 2 to 5.
        QTest::newRow("control wins over shift")
            << 2 << Clicks { { 5, int(Qt::ControlModifier | Qt::ShiftModifier) } } << QList<int> { 2, 5 } << 5;
        // The first click selects 2 to 5. The second, on 3, spans only 2 to 3 and takes nothing
        // away, so 4 and 5 stay, and the focus remains on the anchor 2.
        QTest::newRow("shift range keeps the anchor")
            << 2 << Clicks { { 5, int(Qt::ShiftModifier) }, { 3, int(Qt::ShiftModifier) } } << QList<int> { 2, 3, 4, 5 }
            << 2;
        QTest::newRow("shift backwards") << 4 << Clicks { { 1, int(Qt::ShiftModifier) } } << QList<int> { 1, 2, 3, 4 }
                                         << 4;
    }

    void clicks()
    {
        QFETCH(int, focus);
        QFETCH(Clicks, clicks);
        QFETCH(QList<int>, selected);
        QFETCH(int, focused);
        // The oldest is stored first and so selected on arrival: position 5 is selected before any
        // click, position 1 is the one 10 minutes old.
        store({ 50, 40, 30, 20, 10 });
        const QList<LibraryItem> shown = m_model->displayed();
        if (focus)
            m_model->click(shown.at(focus - 1).id, Qt::NoModifier);
        // Watches only from here on, so the click that sets the anchor is not counted.
        QSignalSpy changes(m_model.get(), &LibraryModel::selectionChanged);
        for (const auto &[at, modifiers] : clicks)
            m_model->click(shown.at(at - 1).id, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(positions(m_model->selection()), selected);
        QCOMPARE(position(m_model->focus()), focused);
        // The first click moves the selection from 5 to 3, the second changes nothing and must
        // stay silent.
        if (QTest::currentDataTag() == QByteArrayLiteral("plain twice"))
            QCOMPARE(changes.size(), 1);
    }

    void shiftWithoutAnAnchorActsAsAPlainClick()
    {
        const QList<LibraryItem> added = store({ 20, 10 });
        m_model->click(added.first().id, Qt::ControlModifier); // deselects the newest, focus on the older
        // A query without results hides every tile, and the focus goes with them.
        m_model->setQuery(QStringLiteral("nothing-matches"));
        QVERIFY(!m_model->focus());
        m_model->setQuery(QString());
        // A range needs a focused tile to start from. Without one only the clicked tile is
        // selected.
        m_model->click(added.last().id, Qt::ShiftModifier);
        QCOMPARE(m_model->selection(), QSet<QUuid> { added.last().id });
    }

    void slotsAndMoves_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("start"); // position
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("end");

        // Four columns, today's five captures: 1 covers columns 0–1, 2 and 3 columns 2 and 3; 4 and 5 row
        // 1; yesterday's two captures (6, 7) start row 2.
        QTest::newRow("down from the double tile") << 4 << 1 << int(LibraryMove::down) << 4;
        // Tile 5 lies in row 1, column 1. No tile starts at column 1 in the row above, but tile 1
        // covers it.
        QTest::newRow("up to the tile over the column") << 4 << 5 << int(LibraryMove::up) << 1;
        QTest::newRow("up from the first row") << 4 << 2 << int(LibraryMove::up) << 2;
        // Rows run on across sections: below tile 4 in row 1, column 0 comes tile 6 in row 2,
        // column 0.
        QTest::newRow("down into the next section") << 4 << 4 << int(LibraryMove::down) << 6;
        QTest::newRow("down from the last row") << 4 << 7 << int(LibraryMove::down) << 7;
        // Left and right follow the order of display, so the end of row 0 leads on to the start of
        // row 1.
        QTest::newRow("right across rows") << 4 << 3 << int(LibraryMove::right) << 4;
        QTest::newRow("left on the first") << 4 << 1 << int(LibraryMove::left) << 1;
        QTest::newRow("right on the last") << 4 << 7 << int(LibraryMove::right) << 7;
        // Tile 3 is in column 3, but row 1 ends at column 1, so the move lands on its last tile,
        // 5.
        QTest::newRow("down to the last of a shorter row") << 4 << 3 << int(LibraryMove::down) << 5;
        // With a single column each tile has its own row, and down leads from 1 to 2.
        QTest::newRow("one column") << 1 << 1 << int(LibraryMove::down) << 2;
    }

    void slotsAndMoves()
    {
        QFETCH(int, columns);
        QFETCH(int, start);
        QFETCH(int, move);
        QFETCH(int, end);
        store({ 50, 40, 30, 20, 10 });
        // 1460 and 1450 minutes back are Thursday 15:25 and 15:35, the second section. The later
        // one is position 6.
        store({ 60 * 24 + 20, 60 * 24 + 10 });
        m_model->setColumns(columns);
        const QList<LibraryItem> shown = m_model->displayed();
        if (columns == 4) {
            const QList<LibrarySlot> laid = m_model->tileSlots();
            // After the identifier come the row, the first column and the last column: the newest
            // capture takes columns 0 to 1 of row 0.
            QCOMPARE(laid.at(0), (LibrarySlot { shown.at(0).id, 0, 0, 1 }));
            QCOMPARE(laid.at(2), (LibrarySlot { shown.at(2).id, 0, 3, 3 }));
            QCOMPARE(laid.at(4), (LibrarySlot { shown.at(4).id, 1, 1, 1 }));
            QCOMPARE(laid.at(5), (LibrarySlot { shown.at(5).id, 2, 0, 0 }));
        } else {
            // The first tile is double only where there is room; in one column it starts and ends
            // at column 0.
            QCOMPARE(m_model->tileSlots().first(), (LibrarySlot { shown.at(0).id, 0, 0, 0 }));
        }
        m_model->click(shown.at(start - 1).id, Qt::NoModifier);
        m_model->moveSelection(LibraryMove(move));
        QCOMPARE(positions(m_model->selection()), QList<int> { end });
        QCOMPARE(position(m_model->focus()), end);
    }

    void arrowWithNothingSelectedTakesTheFirstTile()
    {
        const QList<LibraryItem> added = store({ 20, 10 });
        m_model->clearSelectionByUser();
        // The first Control-click selects the tile and the second takes it out, which leaves an
        // empty selection with a focus. The query then removes the focus, and clearing the query
        // does not bring it back.
        m_model->click(added.first().id, Qt::ControlModifier);
        m_model->click(added.first().id, Qt::ControlModifier);
        m_model->setQuery(QStringLiteral("x"));
        m_model->setQuery(QString());
        QVERIFY(!m_model->focus());
        // Without a starting tile the direction does not matter: even up selects position 1.
        m_model->moveSelection(LibraryMove::up);
        QCOMPARE(positions(m_model->selection()), QList<int> { 1 });
        // Selecting by key ends the state in which the user's empty selection is kept.
        QVERIFY(!m_model->clearedByUser());
    }

    void noteRequestsCountPerItem()
    {
        const QList<LibraryItem> added = store({ 20, 10 });
        m_model->requestNote(added.first(), false);
        m_model->requestNote(added.first(), true);
        // The second request for the same capture raises the serial to 2, so it differs from the
        // first even with an equal flag. The flag is that of the latest call.
        QCOMPARE(m_model->noteRequest(), (LibraryNoteRequest { added.first().id, 2, true }));
        m_model->requestNote(added.last(), false);
        // Another capture starts again at 1.
        QCOMPARE(m_model->noteRequest()->serial, 1);
        m_model->click(added.first().id, Qt::NoModifier);
        // A plain click on a tile withdraws the request.
        QVERIFY(!m_model->noteRequest());
    }

    void dragsTheSelectionOnce()
    {
        store({ 30, 20, 10 });
        const QList<LibraryItem> shown = m_model->displayed();
        QSignalSpy drags(m_model.get(), &LibraryModel::dragRequested);
        m_model->click(shown.at(0).id, Qt::NoModifier);
        m_model->click(shown.at(1).id, Qt::ControlModifier);
        QVERIFY(!m_model->selectedItem()); // two are selected, one of them focused
        // Begun on a selected tile, the drag carries the whole selection. The second call comes
        // before endDrag() and is ignored, so one signal is sent.
        m_model->beginDrag(shown.at(1));
        m_model->beginDrag(shown.at(2));
        QCOMPARE(drags.size(), 1);
        QCOMPARE(
            ids(drags.first().first().value<QList<LibraryItem>>()), (QList<QUuid> { shown.at(0).id, shown.at(1).id }));
        m_model->endDrag();
        // Begun on a tile outside the selection, the drag first selects that tile and then carries
        // it alone.
        m_model->beginDrag(shown.at(2));
        QCOMPARE(ids(drags.last().first().value<QList<LibraryItem>>()), QList<QUuid> { shown.at(2).id });
        QCOMPARE(m_model->selection(), QSet<QUuid> { shown.at(2).id });
    }

    void trashSuccessor_data()
    {
        QTest::addColumn<QList<int>>("trashed"); // positions among 1…5
        QTest::addColumn<int>("successor"); // 0: none
        // The rows follow one rule: the first remaining capture after the last trashed one, or, if
        // none follows, the last remaining one before it.
        QTest::newRow("middle") << QList<int> { 3 } << 4;
        QTest::newRow("last") << QList<int> { 5 } << 4;
        // Capture 3 also remains, between the two, but the search starts after 4, so 5 is chosen.
        QTest::newRow("a run") << QList<int> { 2, 4 } << 5;
        // Nothing follows 5, so the choice falls back past the whole tail to 2.
        QTest::newRow("the tail") << QList<int> { 3, 4, 5 } << 2;
        QTest::newRow("everything") << QList<int> { 1, 2, 3, 4, 5 } << 0;
    }

    void trashSuccessor()
    {
        QFETCH(QList<int>, trashed);
        QFETCH(int, successor);
        // The function is static and works on identifiers alone, so made-up ones do and the
        // library stays empty.
        QList<QUuid> shown;
        for (int i = 0; i < 5; ++i)
            shown.append(QUuid::createUuid());
        QSet<QUuid> gone;
        for (int at : trashed)
            gone.insert(shown.at(at - 1));
        const std::optional<QUuid> next = LibraryModel::trashSuccessor(shown, gone);
        QCOMPARE(next, successor ? std::optional(shown.at(successor - 1)) : std::nullopt);
    }

    // One "Delete" sound for a trashing, however many captures go; nothing trashed, no sound.
    void trashingAsksForTheDeleteSoundOnce()
    {
        store({ 30, 20, 10 });
        const QList<LibraryItem> shown = m_model->displayed();
        QSignalSpy sounds(m_model.get(), &LibraryModel::deleteSoundWanted);
        m_model->moveToTrash({});
        QCOMPARE(sounds.size(), 0);
        m_model->moveToTrash({ shown.at(0), shown.at(1) });
        // Checked straight after the call: the sound is asked for at once, not when the files have
        // gone.
        QCOMPARE(sounds.size(), 1);
        // Lets the trashing run to its end before cleanup() takes the model and the library away.
        QTRY_VERIFY_WITH_TIMEOUT(m_model->removing().isEmpty(), 5000);
    }

    void trashingTheSelectedLastCaptureSelectsTheOneBefore()
    {
        store({ 30, 20, 10 });
        const QList<LibraryItem> shown = m_model->displayed();
        m_model->click(shown.at(2).id, Qt::NoModifier);
        // Asked for while the record still exists, to compare with the path the trash receives.
        const QString file = m_library->store().filePath(shown.at(2));
        m_model->moveToTrash({ shown.at(2) });
        // The tile is marked and the selection moves on before the removal has ended: 3 was the
        // last, so 2 takes over.
        QCOMPARE(m_model->removing(), QSet<QUuid> { shown.at(2).id });
        QCOMPARE(m_model->selection(), QSet<QUuid> { shown.at(1).id });
        QTRY_VERIFY_WITH_TIMEOUT(m_model->removing().isEmpty(), 5000);
        QCOMPARE(m_trashed, QStringList { file });
        QCOMPARE(m_model->items().size(), 2);
        QVERIFY(m_alerts.isEmpty());
    }

    void aRefusedTrashKeepsTheRecordAndItsFile()
    {
        const QList<LibraryItem> added = store({ 10 });
        m_refuseTrash = true;
        const QString file = m_library->store().filePath(added.first());
        // Goes to the library directly, without the model, and yields whether the capture was
        // trashed.
        QCOMPARE(trashAndWait(*m_library, added.first()), false);
        QVERIFY(QFileInfo::exists(file));
        // Reads the records back from the store, so a record lost only on disk would show as well.
        QCOMPARE(m_library->store().load().value().size(), 1);
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY(m_alerts.first().startsWith(QStringLiteral("Lumatrope could not move this capture to the Trash.")));
        // A file already gone is no reason to keep the record.
        m_refuseTrash = false;
        // With the file removed beforehand the trash function is not called, which the empty
        // m_trashed below proves, and the record still goes.
        QVERIFY(QFile::remove(file));
        QCOMPARE(trashAndWait(*m_library, added.first()), true);
        QVERIFY(m_library->store().load().value().isEmpty());
        QVERIFY(m_trashed.isEmpty());
    }

    void oneRecognitionPerCaptureAndNoTextIsNoFailure()
    {
        const QList<LibraryItem> added = store({ 10 });
        m_model->recognizeText(added.first());
        // Asked again while the first recognition is under way, so it must not start another.
        m_model->recognizeText(added.first());
        // The picture is decoded away from this thread before it is read.
        QTRY_COMPARE(m_recognitions.size(), 1);
        // Gives a wrongly started second recognition time to reach the recognizer before the count
        // is checked again.
        QTest::qWait(50);
        QCOMPARE(m_recognitions.size(), 1);
        QCOMPARE(m_model->recognizing(), QSet<QUuid> { added.first().id });
        // An empty text is a valid answer: the capture leaves the recognizing set and no alert is
        // raised.
        m_recognitions.first()->addResult(QString());
        m_recognitions.first()->finish();
        QTRY_VERIFY(m_model->recognizing().isEmpty());
        QVERIFY(m_alerts.isEmpty());
        // Stored on the library's writer thread.
        QTRY_COMPARE(m_library->current(added.first())->ocrText, QString());

        // A file that cannot be read is reported.
        QVERIFY(QFile::remove(m_library->store().filePath(m_library->current(added.first()).value())));
        // The recognizer is not reached this time: its promise would stay unanswered, and the
        // capture would never leave the recognizing set.
        m_model->recognizeText(added.first());
        QTRY_VERIFY(m_model->recognizing().isEmpty());
        QCOMPARE(m_alerts, QStringList { QStringLiteral("Lumatrope could not read the text in this capture.") });
    }

    void savingManyEncodesEachAndNamesCollisions()
    {
        // Set after the library and the model were built, so the folder and the format have to be
        // looked up later than construction.
        m_preferences->set(QStringLiteral("exportDirectory"), m_isolated->root() + QStringLiteral("/Out"));
        QVERIFY(QDir().mkpath(m_isolated->root() + QStringLiteral("/Out")));
        m_preferences->set(QStringLiteral("screenshotFormat"), QStringLiteral("jpeg"));
        // Both captures carry the time 15:35, so their file names collide in the export folder.
        const QList<LibraryItem> added = store({ 10, 10 });
        bool done = false;
        m_model->save(added, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        const QStringList written
            = QDir(m_isolated->root() + QStringLiteral("/Out")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.size(), 2);
        // The second name gets " 2" before the extension. Either place is accepted, because the
        // sorting of a space against a dot is not what is tested.
        QVERIFY(written.at(0).endsWith(QStringLiteral(" 2.jpg")) || written.at(1).endsWith(QStringLiteral(" 2.jpg")));
        QVERIFY(m_alerts.isEmpty());
    }

    void savingReportsAPictureThatCannotBeEncoded()
    {
        const QString out = m_isolated->root() + QStringLiteral("/Out");
        QVERIFY(QDir().mkpath(out));
        m_preferences->set(QStringLiteral("exportDirectory"), out);
        m_preferences->set(QStringLiteral("screenshotFormat"), QStringLiteral("jpeg"));
        std::optional<LibraryItem> wide;
        // Wider than JPEG can hold; stored as PNG all the same.
        QImage picture(70000, 1, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // Saved directly because store() makes only 8 by 8 pictures. JPEG allows at most 65535
        // pixels a side, and this one has 70000.
        m_library->saveNamed(picture, LibraryCaptureSource::area, std::nullopt, friday,
            [&wide](const CaptureLibrary::SavedCapture &saved) { wide = saved.item; });
        QTRY_VERIFY_WITH_TIMEOUT(wide.has_value(), 10000);
        const QList<LibraryItem> small = store({ 10 });
        bool done = false;
        // The failing capture comes first, to show that it stops neither the one after it nor the
        // final callback: one file and one alert result.
        m_model->save({ *wide, small.first() }, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
        QCOMPARE(m_alerts.size(), 1);
        // The alert names the folder by its last part only, then gives the reason after an empty
        // line.
        QVERIFY2(m_alerts.first().startsWith(QStringLiteral("Lumatrope could not save to Out.\n\n")),
            qPrintable(m_alerts.first()));
        QVERIFY2(m_alerts.first().contains(QStringLiteral("JPEG")), qPrintable(m_alerts.first()));
    }
};

// Supplies the application object and its event loop, which the waits above rely on. The moc
// include has to follow the class, since a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(LibraryModelTest)
#include "tst_librarymodel.moc"
