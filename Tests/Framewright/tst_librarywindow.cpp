/*
 * Drives the library window from outside over records on disk. A test first writes pictures into
 * an isolated data folder, then opens library, model and window over it, acts through the model or
 * the widgets, and reads back titles, buttons, menus and painted regions. The order matters: the
 * library reads the folder as it opens, and each layer refers to the one before, so cleanup takes
 * them down from the window inwards. Loading, decoding and rebuilding the inspector finish later,
 * which is why many checks wait with QTRY macros; fakes for search, speech, writing and dialogs
 * let a test decide when an answer comes.
 */
#include "DictationFakes.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/Window/LibraryGridView.h"
#include "Framewright/Library/Window/LibraryItemMenu.h"
#include "Framewright/Library/Window/LibraryNoteSection.h"
#include "Framewright/Library/Window/LibraryRecoveredPane.h"
#include "Framewright/Library/Window/LibrarySidebar.h"
#include "Framewright/Library/Window/LibraryWindow.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/Notes/AINoteWriter.h"
#include "Framewright/Notes/CaptureNoteField.h"
#include "Framewright/Notes/NoteDictation.h"
#include "Framewright/Notes/NoteTextView.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/Search/SearchGlow.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "LibraryFakes.h"
#include "NoteFakes.h"
#include "Platform/Media/MediaReader.h"
#include "ShortcutFakes.h"
#include "Support/IsolatedEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPaintEvent>
#include <QPromise>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

namespace {

// Decodes nothing until the test opens the gate, so that every picture arrives after the grid has
// painted its placeholders.
class GatedDecoder : public MediaDecoder
{
public:
    // Takes the permit and hands it straight back, so a single release lets through the calls that
    // wait and the ones that come later. The wait blocks the calling thread, so this works only
    // because pictures are decoded away from the GUI thread.
    QImage thumbnail(const QString &path, LibraryMediaKind kind, int maxPixelSize) override
    {
        m_gate.acquire();
        m_gate.release();
        return m_reader.thumbnail(path, kind, maxPixelSize);
    }
    // Not gated: only the pictures are to arrive late, not the facts about a file.
    LibraryMediaInfo info(const QString &path, LibraryMediaKind kind) override { return m_reader.info(path, kind); }
    void open() { m_gate.release(); }

private:
    // Starts without a permit, which is what keeps the gate shut until open() is called.
    QSemaphore m_gate;
    MediaReader m_reader;
};

// The regions a widget is asked to paint.
class PaintedRegions : public QObject
{
public:
    QList<QRegion> regions;

protected:
    // A paint event is noted with its region, in the coordinates of the watched widget, and then
    // passed on: the base returns false, so the widget still paints itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return QObject::eventFilter(watched, event);
    }
};

// The program's web search as the window sees it: one search at a time, which the test ends.
class FakeSearch : public ScreenshotSearchController
{
public:
    std::optional<QUuid> running;
    QPointer<QWidget> presenting;
    std::optional<Outcome> last;

    // Takes the request and nothing more: the picture and the callback are ignored, and the search
    // stays running until the test calls finish(). A second request is refused while one runs. The
    // state is set before the signals go out, so a slot that asks isSearching() already gets the
    // new answer.
    bool search(const QImage &, QWidget *window, const std::optional<QUuid> &id, std::function<void()>) override
    {
        if (running)
            return false;
        running = id;
        presenting = window;
        Q_EMIT searchingChanged(true);
        Q_EMIT stateChanged();
        return true;
    }
    // Ends the search in two steps, each with its own signal: first nothing is running any more,
    // then the outcome is there. running is cleared before the first signal so that listeners see
    // the search as over. std::nullopt also wipes an earlier outcome, which brings the button back
    // to its first text.
    void finish(const std::optional<Outcome> &outcome)
    {
        running.reset();
        Q_EMIT searchingChanged(false);
        Q_EMIT stateChanged();
        last = outcome;
        Q_EMIT outcomeChanged();
    }
    void cancel() override { finish(std::nullopt); }
    // Only the capture that is being searched can stop its search; another id leaves it running.
    void cancel(const QUuid &id) override
    {
        if (running == id)
            cancel();
    }
    // An id of std::nullopt never counts as being searched here, since running must hold a value
    // and be equal to it. The form without an argument asks about any search at all.
    bool isSearching(const std::optional<QUuid> &id) const override { return running && running == id; }
    bool isSearching() const override { return running.has_value(); }
    // Given out only to the capture it belongs to, so one capture's failure does not show in the
    // inspector of another.
    std::optional<Outcome> outcome(const std::optional<QUuid> &id) const override
    {
        return last && last->sourceID == id ? last : std::nullopt;
    }
    // Answers "not ready" before it returns, so a note that would wait for a search is never left
    // hanging.
    void prepareForNote(
        const QUuid &, const QImage &, QWidget *, std::function<void(const NoteReadiness &)> done) override
    {
        if (done)
            done(false);
    }
    void cancelNote(const QUuid &) override { }
};

} // namespace

// The library window over a real library in a temporary folder, offscreen: its titles, the states of
// its content pane, the commands the main menu reaches, the item menu, and the panes as it narrows.
class LibraryWindowTest : public QObject
{
    Q_OBJECT

private:
    // Created anew by init() for each test, so that records and preferences of one test can't
    // reach the next.
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    // What the library asks, answered by the test; they outlive the library.
    FakeLibraryDialogs m_dialogs;
    FakeTextRecognizing m_recognizer;
    std::unique_ptr<CaptureLibrary> m_library;
    // The preview is given a plain pointer to this object and the window a reference, so it has to
    // outlive both. A test that replaces it must drop the preview first and open the window
    // afterwards.
    std::unique_ptr<Thumbnails> m_thumbnails;
    std::unique_ptr<CapturePreview> m_preview;
    std::unique_ptr<LibraryModel> m_model;
    std::unique_ptr<LibraryWindow> m_window;
    // What note sections work with, where a test gives them one; they go after the window.
    std::unique_ptr<DictationService> m_dictation;
    std::unique_ptr<FakeWriterBackend> m_writing;

    // The one folder that fill(), the library and the direct looks at the disk share. If they
    // differed, the window would open over an empty library.
    QString root() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    // Pictures an hour apart, newest first; the first `texts` of them carry recognised text.
    void fill(int count, int texts = 0, LibraryCaptureSource source = LibraryCaptureSource::area)
    {
        // A store of its own, gone when the function ends. Call this before open(), so that the
        // library finds the records when it loads.
        LibraryHistoryStore store(root());
        QVERIFY(store.prepare());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QHash<QUuid, LibraryOCRUpdate> updates;
        for (int i = 0; i < count; ++i) {
            // The picture with i = 0 is dated now and each further one 3600 seconds earlier, so
            // the order of creation is also the order of display and displayed().at(i) is picture
            // i.
            const LibraryResult<LibraryItem> added
                = store.addImage(png, 40, 30, source, std::nullopt, QDateTime::currentDateTime().addSecs(-3600 * i));
            QVERIFY(added);
            if (i < texts)
                updates.insert(added.value().id, { added.value().fileName, QStringLiteral("invoice %1").arg(i) });
        }
        if (!updates.isEmpty())
            QVERIFY(store.updateOCRTexts(updates));
    }

    void open(int width = 1280)
    {
        m_library = std::make_unique<CaptureLibrary>(CaptureLibrary::Environment(), *m_preferences, root());
        // The records are loaded in the background. The model and window are made only after that,
        // so a test can read displayed() at once without waiting for itself.
        QTRY_VERIFY(m_library->recordsKnown());
        m_model = std::make_unique<LibraryModel>(*m_library);
        m_window = std::make_unique<LibraryWindow>(
            *m_model, *m_thumbnails, *m_preview, *m_shortcuts, LibraryWindow::Environment());
        m_window->resize(width, 800);
        m_window->show();
        // A window has its final layout only after it has been shown. Tile rectangles and
        // visibility read before that would not be the ones on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The window over a library whose web search is the test's.
    void openSearching(FakeSearch &search)
    {
        CaptureLibrary::Environment libraryEnvironment;
        // The library and the window must get the same fake: the search is started on one side and
        // followed on the other, and two objects would never agree on what is running.
        libraryEnvironment.search = &search;
        m_library = std::make_unique<CaptureLibrary>(libraryEnvironment, *m_preferences, root());
        QTRY_VERIFY(m_library->recordsKnown());
        m_model = std::make_unique<LibraryModel>(*m_library);
        LibraryWindow::Environment environment;
        environment.search = &search;
        m_window = std::make_unique<LibraryWindow>(*m_model, *m_thumbnails, *m_preview, *m_shortcuts, environment);
        m_window->resize(1280, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // An empty string stands for "no message shown", whether the label does not exist or is merely
    // hidden.
    QString noResults() const
    {
        const auto *label = m_window->findChild<QLabel *>(QStringLiteral("library.noResults"));
        return label && label->isVisible() ? label->text() : QString();
    }

    QStringList menuTitles(const LibraryItem &item)
    {
        QMenu menu;
        // The menu is filled directly and never opened, since an open menu would wait for the
        // user. The item is the caller's copy and may differ from the record in the model.
        LibraryItemMenu::fill(menu, item, *m_model, {});
        QStringList titles;
        for (QAction *action : menu.actions())
            titles.append(
                action->isSeparator() ? QStringLiteral("-") : action->text().section(QLatin1Char('\t'), 0, 0));
        return titles;
    }

private Q_SLOTS:
    // Runs before each test and each data row. The isolated environment comes first because the
    // path of the preferences file is taken from it. Library, model and window are left to open(),
    // since a test has to put its files in place before.
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences, noSystemShortcuts());
        m_thumbnails = std::make_unique<Thumbnails>(std::make_shared<MediaReader>());
        m_preview = std::make_unique<CapturePreview>(m_thumbnails.get());
    }

    // A capture's web search as the window follows it: asked from this window, the inspector's button
    // says "Searching…" while it runs and then how it failed, and the tile's picture glows meanwhile.
    void theWindowFollowsACapturesSearch()
    {
        fill(3);
        FakeSearch search;
        openSearching(search);
        // A failed QVERIFY inside a helper leaves only the helper. Without this check the test
        // would go on with a window that was never made.
        if (QTest::currentTestFailed())
            return;
        const QList<LibraryItem> items = m_model->displayed();
        QCOMPARE(items.size(), 3);
        const QUuid id = items.at(1).id;
        // Looks the button up on each call: the pane is rebuilt when the selection changes, and a
        // pointer kept from before would then be dangling.
        const auto button
            = [this] { return m_window->inspector()->findChild<QPushButton *>(QStringLiteral("inspector.search")); };
        // The pane is built anew for the capture clicked.
        const QPointer<QPushButton> before = button();
        m_model->click(id, Qt::NoModifier);
        QTRY_VERIFY(!before);
        QTRY_VERIFY(button());
        QCOMPARE(button()->text(), QStringLiteral("Search this"));
        auto *grid = m_window->findChild<LibraryGridView *>();
        QVERIFY(grid && grid->searchGlow());
        // The glow exists from the start but must rest until a search runs.
        QVERIFY(!grid->searchGlow()->isActive());

        button()->click();
        // The stored picture is read away from the GUI thread first.
        QTRY_COMPARE(search.running, std::optional(id));
        // The search is told which window it belongs to, so that what it shows can appear there.
        QCOMPARE(search.presenting.data(), static_cast<QWidget *>(m_window.get()));
        QCOMPARE(button()->text(), QStringLiteral("Searching…"));
        QCOMPARE(button()->toolTip(), QStringLiteral("Searching. Click to stop."));
        QCOMPARE(grid->searchedItem(), std::optional(id));
        QVERIFY(grid->searchGlow()->isActive());
        // Only the centre is compared, as the glow may reach past the picture it surrounds. The
        // second check rules out the neighbour, where a glow tied to the first tile instead of the
        // searched one would be.
        const QRect glow = grid->searchGlow()->geometry();
        QVERIFY(grid->tileRect(id)->contains(glow.center()));
        QVERIFY(!grid->tileRect(items.at(0).id)->contains(glow.center()));

        // The outcome carries the id of the capture, and the button takes the short text from it.
        // finish() sends its signals directly, so the checks after it need no waiting.
        search.finish(
            ScreenshotSearchController::Outcome { id, QStringLiteral("No words found"), QStringLiteral("None") });
        QCOMPARE(button()->text(), QStringLiteral("No words found"));
        QVERIFY(!grid->searchGlow()->isActive());
        QCOMPARE(grid->searchedItem(), std::nullopt);
        // No outcome is what a search without a failure leaves behind: the old message has to go.
        search.finish(std::nullopt);
        QCOMPARE(button()->text(), QStringLiteral("Search this"));

        // A press during a search of this capture stops it.
        button()->click();
        QTRY_VERIFY(search.running);
        // The same button now means stop. The fake cancels within the call, so running is empty as
        // soon as click() returns, whereas the start above had to wait for the picture to be read.
        button()->click();
        QVERIFY(!search.running);
    }

    // The note section of a capture stays the same while the capture changes under it (a new name,
    // text being recognised and landing, a note request): a running dictation or AI note goes on and
    // the text being typed keeps the keyboard. Only another capture gets a section of its own.
    void theNoteSectionKeepsItsWorkWhileTheCaptureChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("dictating"); // else an AI note is being written
        // Three changes, each with a dictation and with an AI note in progress, give six rows.
        for (const char *change : { "rename", "recognition", "request" }) {
            QTest::addRow("%s while dictating", change) << QString::fromLatin1(change) << true;
            QTest::addRow("%s while writing", change) << QString::fromLatin1(change) << false;
        }
    }

    void theNoteSectionKeepsItsWorkWhileTheCaptureChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, dictating);
        fill(2);
        auto fake = std::make_unique<FakeBackend>();
        // The service takes ownership of the backend; this plain pointer stays valid for as long
        // as m_dictation lives and is used to play the engine and look at its counters.
        FakeBackend *speech = fake.get();
        // Held in a member and not in the test, because the note section uses it until the window
        // goes, and cleanup() removes the window only after the test has returned.
        m_dictation = std::make_unique<DictationService>(std::move(fake));
        m_writing = std::make_unique<FakeWriterBackend>();
        DictationService &dictation = *m_dictation;
        FakeWriterBackend &writing = *m_writing;
        // Shared between the test and the recogniser's callback. start() runs when the library
        // asks, but the result is added only later, which keeps recognition open long enough to
        // see the pane in between.
        auto recognition = std::make_shared<QPromise<QString>>();
        // Answers the rename question at once; a real dialog would stop the test.
        m_dialogs.name = [](const QString &) { return std::optional<QString>(QStringLiteral("Lorikeet")); };
        m_recognizer.text = [recognition](const QImage &) {
            recognition->start();
            return recognition->future();
        };
        CaptureLibrary::Environment libraryEnvironment;
        libraryEnvironment.dialogs = &m_dialogs;
        libraryEnvironment.recognizer = &m_recognizer;
        m_library = std::make_unique<CaptureLibrary>(libraryEnvironment, *m_preferences, root());
        QTRY_VERIFY(m_library->recordsKnown());
        m_model = std::make_unique<LibraryModel>(*m_library);
        LibraryWindow::Environment environment;
        environment.notes.dictation = &dictation;
        environment.notes.writing = &writing;
        m_window = std::make_unique<LibraryWindow>(*m_model, *m_thumbnails, *m_preview, *m_shortcuts, environment);
        m_window->resize(1280, 800);
        m_window->show();
        m_window->activateWindow();
        // Active and not merely exposed: the keyboard focus checked below is given only to a
        // widget in the active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        const QList<LibraryItem> items = m_model->displayed();
        QCOMPARE(items.size(), 2);
        const LibraryItem item = items.first();
        m_model->click(item.id, Qt::NoModifier);
        const auto section = [this] {
            return m_window->inspector()->findChild<LibraryNoteSection *>(QStringLiteral("inspector.note"));
        };
        QTRY_VERIFY(section() && section()->itemID() == item.id);
        // Becomes null if the section is destroyed, so it tells "the same section" from "a new one
        // for the same capture". The plain view pointer below is valid only while this holds.
        const QPointer<LibraryNoteSection> kept(section());
        NoteTextView *view = kept->field()->textView();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClicks(view, QStringLiteral("Half typed"));

        if (dictating) {
            // Dictation reaches the listening state in steps: an engine is created, the engine
            // reports that it has started, then a microphone is opened and reports the same. The
            // fakes do nothing on their own, so the test sends both signals.
            kept->dictation()->start();
            QTRY_COMPARE(speech->engines.size(), size_t(1));
            emit speech->engines.back()->started();
            QVERIFY(!speech->microphones.empty());
            emit speech->microphones.back()->started();
            QCOMPARE(kept->dictation()->state(), NoteDictation::State::listening());
        } else {
            // Writing first asks whether it can be done. The writer already counts as active
            // during this preparation, and the change of the capture falls exactly there.
            kept->writer()->start();
            QTRY_COMPARE(writing.preparations.size(), 1);
            QVERIFY(kept->writer()->isActive());
        }

        // The rest of the pane is built anew for the change.
        const auto shows = [this](const QString &text) {
            for (const QLabel *shown : m_window->inspector()->findChildren<QLabel *>())
                if (shown->text().contains(text))
                    return true;
            return false;
        };
        // A witness for the rebuild: this button belongs to the part of the pane that is replaced.
        // Once it is gone the change has reached the pane, and only then does it mean something
        // that the note section is still there.
        const QPointer<QPushButton> copy
            = m_window->inspector()->findChild<QPushButton *>(QStringLiteral("inspector.Copy"));
        QVERIFY(copy);
        if (change == QLatin1String("rename")) {
            m_library->rename(item);
            QTRY_VERIFY(shows(QStringLiteral("Lorikeet")));
        } else if (change == QLatin1String("recognition")) {
            m_model->recognizeText(item);
            // The recognition changes the pane twice, once when it begins and once when the text
            // arrives. The section has to survive both, so it is checked in between as well.
            QTRY_VERIFY(shows(QStringLiteral("Recognising text…")));
            QVERIFY(kept);
            recognition->addResult(QStringLiteral("invoice 42"));
            recognition->finish();
            QTRY_VERIFY(shows(QStringLiteral("invoice 42")));
        } else {
            m_model->requestNote(item, false);
        }
        // Without this wait the checks below could pass simply because the pane had not been
        // rebuilt yet.
        QTRY_VERIFY(!copy);

        QVERIFY(kept);
        QCOMPARE(section(), kept.data());
        QCOMPARE(view->toPlainText(), QStringLiteral("Half typed"));
        QVERIFY(view->hasFocus());
        if (dictating) {
            // Still listening, neither cancelled nor finished: a section that stopped and started
            // again would show in these counters even if its state looked right.
            QCOMPARE(kept->dictation()->state(), NoteDictation::State::listening());
            QCOMPARE(speech->engines.back()->cancels, 0);
            QCOMPARE(speech->engines.back()->finishes, 0);
            // The words still land in the note.
            speech->engines.back()->say(QStringLiteral("and heard"), true);
            QCOMPARE(view->toPlainText(), QStringLiteral("Half typed and heard"));
        } else {
            QVERIFY(kept->writer()->isActive());
            QVERIFY(writing.cancelled.isEmpty());
            // The preparation that was open during the change is answered only now. Exactly one
            // writing may follow, and its text goes on a new line, whereas dictated words are
            // joined to the typed ones by a space.
            writing.preparations.first().done(true);
            QCOMPARE(writing.writings.size(), 1);
            QVERIFY(!writing.writings.first()->stopped);
            writing.writings.first()->done(std::optional<QString>(QStringLiteral("A lorikeet")));
            QCOMPARE(view->toPlainText(), QStringLiteral("Half typed\nA lorikeet"));
        }

        // Another capture gets a section of its own, and the first one's work ends with it.
        m_model->click(items.at(1).id, Qt::NoModifier);
        // Choosing another capture must really destroy the section; the empty listener then shows
        // that the dictation service is free for the next one.
        QTRY_VERIFY(!kept);
        QTRY_VERIFY(section() && section()->itemID() == items.at(1).id);
        QVERIFY(!dictation.listener());
        // Reads the record from disk with a store of its own, so a note that was kept only in the
        // window's memory would not pass.
        const auto stored = [this, id = item.id]() -> std::optional<QString> {
            const QList<LibraryItem> records = LibraryHistoryStore(root()).load().value();
            for (const LibraryItem &record : records)
                if (record.id == id)
                    return record.note;
            return std::nullopt;
        };
        // The note is written as the section goes away, with the typed and the added text
        // together. Saving may finish later, hence the wait.
        QTRY_COMPARE(stored(),
            std::optional<QString>(
                dictating ? QStringLiteral("Half typed and heard") : QStringLiteral("Half typed\nA lorikeet")));
    }

    // Takes things down in the reverse of the order in which they depend on each other: the window
    // before the services its note section uses, the model before the library, and the preview
    // before the thumbnails it points to. A reset of an empty pointer does nothing, so this also
    // serves tests that opened no window or called it themselves.
    void cleanup()
    {
        m_window.reset();
        m_dictation.reset();
        m_writing.reset();
        // Dictation engines handed off delete themselves once they have finished.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_model.reset();
        m_library.reset();
        m_preview.reset();
        m_thumbnails.reset();
    }

    void titlesFollowTheFilterAndTheSelection()
    {
        fill(12);
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("All Captures"));
        m_model->selectAll();
        QCOMPARE(m_window->subtitle(), QStringLiteral("12 of 12 selected"));
        m_model->click(m_model->displayed().at(3).id, Qt::NoModifier);
        // One selected capture is not announced; the subtitle goes back to the total, though four
        // lines earlier it counted twelve.
        QCOMPARE(m_window->subtitle(), QStringLiteral("12 items"));
        m_model->setFilter(LibraryFilter::recordings);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Recordings"));
        QCOMPARE(m_window->subtitle(), QStringLiteral("0 items"));
        QCOMPARE(noResults(), QStringLiteral("No recordings yet."));
    }

    void contentPaneStates()
    {
        open();
        // An empty library shows the first-run panel, not the no-results message.
        QCOMPARE(noResults(), QString());
        QCOMPARE(m_window->subtitle(), QStringLiteral("0 items"));
        // Starts over within the same test: new environment, new data folder. fill() has to come
        // after init(), because the earlier folder was the empty library's.
        cleanup();
        init();
        fill(3, 1);
        open();
        m_model->setQuery(QStringLiteral("nothing like it"));
        // The library has captures, so an empty result now gives a message with the query, where
        // the empty library above gave none.
        QCOMPARE(noResults(), QStringLiteral("No captures match “nothing like it”."));
        m_model->setQuery(QStringLiteral("invoice"));
        QCOMPARE(noResults(), QString());
        QCOMPARE(m_model->visibleCount(), 1);
    }

    void commandsNeedWhatTheyActOn()
    {
        fill(4, 1);
        open();
        // Begins without a selection, whatever the opening of the window may have selected.
        // Selecting all and searching need none and must stay available.
        m_model->clearSelectionByUser();
        QVERIFY(!m_window->validateCommand(QStringLiteral("copy")));
        QVERIFY(!m_window->validateCommand(QStringLiteral("showInFileManager")));
        QVERIFY(!m_window->validateCommand(QStringLiteral("copyRecognizedText")));
        QVERIFY(m_window->validateCommand(QStringLiteral("selectAll")));
        QVERIFY(m_window->validateCommand(QStringLiteral("focusSearch")));
        // The newest capture has text; the others have none.
        m_model->click(m_model->displayed().at(0).id, Qt::NoModifier);
        QVERIFY(m_window->validateCommand(QStringLiteral("copyRecognizedText")));
        QVERIFY(m_window->validateCommand(QStringLiteral("saveDocumentAs")));
        // Ctrl adds to the selection. With two captures, copying still works, but copying
        // recognised text and saving under a name need exactly one, even though the first of the
        // two has text.
        m_model->click(m_model->displayed().at(1).id, Qt::ControlModifier);
        QVERIFY(m_window->validateCommand(QStringLiteral("copy")));
        QVERIFY(!m_window->validateCommand(QStringLiteral("copyRecognizedText")));
        QVERIFY(!m_window->validateCommand(QStringLiteral("saveDocumentAs")));
        m_window->selectAll();
        QCOMPARE(m_model->selection().size(), 4);
        m_model->setQuery(QStringLiteral("no such capture"));
        // Nothing is displayed for this query, so there is nothing to select, although the library
        // still holds four captures.
        QVERIFY(!m_window->validateCommand(QStringLiteral("selectAll")));
    }

    void itemMenuForOneOrSeveral()
    {
        fill(3, 1);
        open();
        const QList<LibraryItem> shown = m_model->displayed();
        // The selection is made of the second and third capture, which leaves the first, the one
        // with recognised text, outside it.
        m_model->click(shown.at(1).id, Qt::NoModifier);
        m_model->click(shown.at(2).id, Qt::ControlModifier);
        // A capture outside the selection: the menu for that one alone.
        QCOMPARE(menuTitles(shown.at(0)),
            (QStringList { "Open", "Copy", "Copy Text", "Annotate", "Search this", "Pin to Screen", "Rename…",
                "Add Note", "Show in Folder", "-", "Move to Trash" }));
        // The targets must match the menu: a menu opened on a capture outside the selection may
        // not touch the two selected ones.
        QCOMPARE(LibraryItemMenu::targets(shown.at(0), *m_model).size(), 1);
        // One of the selection: the menu for several, acting on all of them.
        QCOMPARE(menuTitles(shown.at(1)), (QStringList { "Copy", "Save", "Show in Folder", "-", "Move to Trash" }));
        QCOMPARE(LibraryItemMenu::targets(shown.at(1), *m_model).size(), 2);
        // A movie has neither Annotate, Search this nor Pin; a note makes Add Note Edit Note.
        LibraryItem movie = shown.at(2);
        // Changes a copy; the model's record remains a picture. The menu is built from the item
        // passed in, while the id, which is the same, still decides whether it belongs to the
        // selection.
        movie.kind = LibraryMediaKind::movie;
        movie.note = QStringLiteral("Demo");
        m_model->click(movie.id, Qt::NoModifier);
        QCOMPARE(menuTitles(movie),
            (QStringList { "Open", "Copy", "Rename…", "Edit Note", "Show in Folder", "-", "Move to Trash" }));
    }

    void theInspectorSaysWhyARecordIsDamaged()
    {
        fill(2);
        // The older capture's revision folder becomes a link to another folder of the user's.
        LibraryHistoryStore store(root());
        const QList<LibraryItem> items = store.load().value();
        // The folder that holds the picture. Moving it away and putting a link in its place keeps
        // the file reachable under the old path, so the complaint can only come from the link and
        // not from a missing file.
        const QString folder = QFileInfo(store.filePath(items.last())).path();
        const QString elsewhere = m_isolated->root() + QStringLiteral("/Documents");
        QVERIFY(QDir().rename(folder, elsewhere));
        QVERIFY(QFile::link(elsewhere, folder));
        open();
        const auto damageNote = [this] {
            const auto *note = m_window->findChild<QLabel *>(QStringLiteral("damagedCapture"));
            return note && note->isVisible() ? note->text() : QString();
        };
        m_model->click(items.first().id, Qt::NoModifier);
        // The sound capture is looked at first: its pane has no such label at all, so the message
        // below can't be a leftover or one that appears for each capture.
        QTRY_VERIFY(m_window->findChild<QLabel *>(QStringLiteral("damagedCapture")) == nullptr);
        m_model->click(items.last().id, Qt::NoModifier);
        QTRY_VERIFY(damageNote().startsWith(QStringLiteral("This capture is damaged")));
        QVERIFY2(damageNote().contains(QStringLiteral("is a link")), qPrintable(damageNote()));
    }

    // What "Recovered" keeps is a collection of its own in the sidebar, under a notice that says how
    // many and why, whole at any width of the pane.
    void theRecoveredFolderIsACollection()
    {
        fill(2);
        const QString recovered = root() + QStringLiteral("/Recovered");
        // Files lie both directly in the folder and one level down, pictures and a movie mixed.
        // All three have to be counted. The content is four plain bytes, so listing them can't
        // depend on decoding them.
        for (const QString &name : { QStringLiteral("A1/Lumatrope 2026-01-02 at 10.11.12.png"),
                 QStringLiteral("Lumatrope 2026-01-03 at 10.11.12.png"), QStringLiteral("B2/take.mp4") }) {
            QVERIFY(QDir().mkpath(QFileInfo(recovered + QLatin1Char('/') + name).path()));
            QFile file(recovered + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
        }
        open();
        QListWidgetItem *row = m_window->sidebar()->findItems(QStringLiteral("Recovered"), Qt::MatchExactly).first();
        // The row exists in the sidebar from the start but stays hidden until the folder has been
        // looked at and found to hold something.
        QTRY_VERIFY(!row->isHidden());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("All Captures"));
        m_window->sidebar()->setCurrentItem(row);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Recovered"));
        LibraryRecoveredPane *pane = m_window->recovered();
        QVERIFY(pane->isVisible());
        QCOMPARE(pane->files().size(), 3);
        QCOMPARE(pane->list()->count(), 3);
        const QLabel *notice = pane->notice();
        QVERIFY2(notice->text().startsWith(QStringLiteral("3 captures are kept here because the library had no record "
                                                          "of them")),
            qPrintable(notice->text()));
        for (const int width : { 1280, 900 }) {
            m_window->resize(width, 800);
            // A wrapped label needs more height the narrower it is. Comparing its height with what
            // it needs at its present width shows that no line of the notice is cut off.
            QTRY_VERIFY(notice->height() >= notice->heightForWidth(notice->width()));
            QVERIFY(notice->wordWrap());
        }
        // Choosing a filter shows the library's captures again.
        m_window->sidebar()->setCurrentItem(
            m_window->sidebar()->findItems(QStringLiteral("All Captures"), Qt::MatchExactly).first());
        QVERIFY(!pane->isVisible());
        QVERIFY(m_window->grid()->isVisible());
        // Emptied, the folder leaves the sidebar.
        QVERIFY(QDir(recovered).removeRecursively());
        // Deleting files behind the library's back sends no signal, so the test sends the one
        // after which the window looks at the folder again.
        Q_EMIT m_model->contentChanged();
        QTRY_VERIFY(row->isHidden());
    }

    // Escape in the search field clears it, as in every search field.
    void escapeClearsTheSearch()
    {
        fill(3, 1);
        open();
        auto *search = m_window->findChild<QLineEdit *>(QStringLiteral("FramewrightLibrarySearch"));
        QVERIFY(search);
        m_window->focusSearch();
        QTRY_VERIFY(search->hasFocus());
        // Typed key by key through the widget, so the path from field to model is covered. The
        // result is there as soon as the last key is handled.
        QTest::keyClicks(search, QStringLiteral("invoice"));
        QCOMPARE(m_model->visibleCount(), 1);
        QTest::keyClick(search, Qt::Key_Escape);
        // Field and model are both checked: an empty field over a model that still filters would
        // hide captures for no visible reason.
        QCOMPARE(search->text(), QString());
        QCOMPARE(m_model->query(), QString());
        QCOMPARE(m_model->visibleCount(), 3);
    }

    // A name a person gave a capture is its title in the inspector.
    void theInspectorTitleIsTheGivenName()
    {
        fill(1);
        LibraryHistoryStore store(root());
        const LibraryItem item = store.load().value().first();
        // The manual origin makes this a given name; with a dated one the title would be the kind
        // word. It is stored before open(), so the window finds it when the records load.
        QVERIFY(store.updateCaptureFileName(
            CaptureFileName(QStringLiteral("Quarterly chart"), CaptureFileName::Origin::manual), item.id,
            std::nullopt));
        open();
        m_model->click(item.id, Qt::NoModifier);
        const auto title = [this] {
            const auto *label = m_window->findChild<QLabel *>(QStringLiteral("inspectorTitle"));
            return label ? label->text() : QString();
        };
        QTRY_COMPARE(title(), QStringLiteral("Quarterly chart"));
    }

    void panesCollapseAsTheWindowNarrows()
    {
        fill(2);
        open(1280);
        QVERIFY(!m_window->sidebarCollapsed());
        QVERIFY(!m_window->inspectorCollapsed());
        // Resizing is handled in the event loop, so each change is awaited. The widths are those
        // of the pane fitting test: at 1000 the inspector goes, at 800 the sidebar too.
        m_window->resize(1000, 800);
        QTRY_VERIFY(m_window->inspectorCollapsed());
        QVERIFY(!m_window->sidebarCollapsed());
        m_window->resize(800, 800);
        QTRY_VERIFY(m_window->sidebarCollapsed());
        m_window->resize(1280, 800);
        QTRY_VERIFY(!m_window->sidebarCollapsed());
        QTRY_VERIFY(!m_window->inspectorCollapsed());
        // A pane the user closed stays closed.
        m_window->toggleInspector();
        m_window->resize(1000, 800);
        m_window->resize(1280, 800);
        // The check is that nothing happens. QTRY_VERIFY would pass on its first look, before a
        // mistaken reopening had a chance to occur, so the events are given a fixed time instead.
        QTest::qWait(50);
        QVERIFY(m_window->inspectorCollapsed());
    }

    // The arrow keys move by the model's slots and the tiles are painted from the grid's layout.
    // If the two disagreed on a row or column, a key press would select a tile other than the one
    // seen next to the current one. They are compared with each other, so the test holds for
    // whatever width the grid has.
    void gridRowsAreTheModelsRows()
    {
        fill(30);
        open();
        const QList<LibrarySlot> modelSlots = m_model->tileSlots();
        const LibrarySectionLayout &layout = m_window->grid()->sectionLayout();
        QCOMPARE(layout.tiles.size(), modelSlots.size());
        for (int i = 0; i < modelSlots.size(); ++i) {
            QCOMPARE(layout.tiles.at(i).id, modelSlots.at(i).id);
            QCOMPARE(layout.tiles.at(i).row, modelSlots.at(i).row);
            QCOMPARE(layout.tiles.at(i).firstColumn, modelSlots.at(i).firstColumn);
        }
        QCOMPARE(m_model->columns(), layout.grid.columns);
    }

    void latePicturesRepaintOnlyTheirTiles()
    {
        auto decoder = std::make_shared<GatedDecoder>();
        // The preview points to the old thumbnails, so it goes before they are replaced and is
        // made again over the new ones. All this happens before open(), which hands both to the
        // window.
        m_preview.reset();
        m_thumbnails = std::make_unique<Thumbnails>(decoder);
        m_preview = std::make_unique<CapturePreview>(m_thumbnails.get());
        fill(30);
        open();
        LibraryGridView *grid = m_window->grid();
        // Shows that pictures have been asked for and are held at the gate. Otherwise nothing
        // might arrive after it opens.
        QTRY_VERIFY(m_thumbnails->slotsInUse() > 0);
        // Whatever the opening left to paint is painted now; from here on only the pictures change.
        QCoreApplication::sendPostedEvents();
        // repaint() paints at once and does not wait for the event loop, so no earlier request is
        // left to be mistaken for the work of a picture.
        grid->viewport()->repaint();
        QRegion tiles;
        QRegion wells;
        for (const LibraryTilePlace &place : grid->sectionLayout().tiles) {
            const QRect frame = *grid->tileRect(place.id);
            // Six pixels around each tile are allowed as well, for what is drawn just outside its
            // frame. This is the most that may be repainted.
            tiles += frame.adjusted(-6, -6, 6, 6);
            // The least that must be repainted. The well is given in the coordinates of the
            // layout, so it is moved by the distance between the tile's place there and in the
            // viewport, then cut to the visible part: wells scrolled out of view never get a paint
            // event.
            wells += (place.well().translated(frame.topLeft() - place.frame.topLeft())) & grid->viewport()->rect();
        }
        QVERIFY(!wells.isEmpty());
        PaintedRegions painted;
        // Installed only after the repaint above, so that the full paint is not recorded.
        grid->viewport()->installEventFilter(&painted);
        decoder->open();

        // The lambda is called anew at each try and adds up what has been painted so far. It holds
        // once no part of a visible well is missing, which means that the pictures have arrived.
        QTRY_VERIFY([&] {
            QRegion all;
            for (const QRegion &region : std::as_const(painted.regions))
                all += region;
            return (wells - all).isEmpty();
        }());
        // Each region is tested by itself against the tiles, headings and gaps excluded. A repaint
        // of the whole viewport would satisfy the wait above but fails here.
        for (const QRegion &region : std::as_const(painted.regions))
            QVERIFY2((region - tiles).isEmpty(), "a late picture repainted more than the tiles that show it");
    }
};

// Real widgets need a full QApplication, unlike the tests of plain values, which run without a
// GUI.
QTEST_MAIN(LibraryWindowTest)
#include "tst_librarywindow.moc"
