#include "Framewright/Capture/CoachTipCallout.h"
#include "Framewright/Capture/CoachTipView.h"
#include "Framewright/Capture/CoachTips.h"
#include "Framewright/Design/BackingStoreWarmer.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/CardButtons.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessCardView.h"
#include "Framewright/QuickAccess/QuickAccessPlacement.h"
#include "Framewright/QuickAccess/QuickAccessRecordingPlayer.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/QuickAccess/QuickAccessStackView.h"
#include "Framewright/QuickAccess/ShutterFlight.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/CoachTip.h"
#include "FramewrightCore/Settings/QuickAccessSettings.h"
#include "ManualClock.h"
#include "Platform/StandIns/TestCapturePlatform.h"
#include "ShortcutFakes.h"
#include "Support/MainThreadLibraryChanges.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// The largest difference of one colour channel between two pictures of one size.
int worstChannelDifference(const QImage &one, const QImage &other)
{
    int worst = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
            worst = std::max(
                { worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
        }
    }
    return worst;
}

// The library as the stack reaches it: every call is noted, and the answers are the test's.
class FakeLibrary : public StandInLibraryController
{
public:
    QStringList calls;
    std::optional<QString> exportAnswer;
    std::optional<QString> askAnswer;
    qreal askedPixelsPerPoint = -1;
    QString exportFolder;
    QSet<QUuid> editing;

    using StandInLibraryController::StandInLibraryController;

    void openEditor(const QImage &, const std::optional<LibraryItem> &) override { calls << "openEditor"; }
    void openMediaPreview(const LibraryItem &) override { calls << "openMedia"; }
    void copy(const LibraryItem &) override { calls << "copyFile"; }
    void copyImage(const QImage &, const QByteArray &) override { calls << "copyImage"; }
    // Exports in the background answer only when the test finishes them.
    void exportImageInBackground(const QImage &, const QByteArray &, const QDateTime &,
        const std::optional<LibraryItem> &, std::function<void(std::optional<QString>)> done) override
    {
        calls << "export";
        pendingExports << std::move(done);
    }
    void exportFileInBackground(
        const LibraryItem &, bool announce, std::function<void(std::optional<QString>)> done) override
    {
        calls << (announce ? "saveToExportFolder" : "exportFile");
        pendingExports << std::move(done);
    }
    void finishExports()
    {
        for (const auto &done : std::exchange(pendingExports, {}))
            done(exportAnswer);
    }
    QList<std::function<void(std::optional<QString>)>> pendingExports;
    void askToSave(const QImage &, const QDateTime &, qreal pixelsPerPoint, const std::optional<LibraryItem> &,
        std::function<void(std::optional<QString>)> done) override
    {
        calls << "askToSave";
        askedPixelsPerPoint = pixelsPerPoint;
        if (done)
            done(askAnswer);
    }
    void askToSave(const LibraryItem &, std::function<void(std::optional<QString>)> done) override
    {
        calls << "askToSaveFile";
        if (done)
            done(askAnswer);
    }
    void pin(const QImage &, const std::optional<QRect> &) override { calls << "pin"; }
    void moveToTrash(const LibraryItem &, std::function<void(bool)> done) override
    {
        calls << "trash";
        if (done)
            done(true);
    }
    QString exportDirectory() const override { return exportFolder; }
    bool isEditing(const QUuid &id) const override { return editing.contains(id); }
    bool searchScreenshot(const LibraryItem &, std::function<void()> onFinish, QWidget *) override
    {
        calls << "searchInEditor";
        editorSearchFinish = std::move(onFinish);
        return true;
    }
    std::function<void()> editorSearchFinish;
};

// The web search as the cards reach it: one search at a time, which the test ends.
class FakeSearch : public ScreenshotSearchController
{
public:
    bool accepts = true;
    QList<QUuid> started;
    QList<QUuid> cancelled;
    QPointer<QWidget> presenting;
    std::function<void()> finish;
    std::optional<Outcome> last;

    bool search(const QImage &, QWidget *place, const std::optional<QUuid> &id, std::function<void()> onFinish) override
    {
        if (!accepts || finish)
            return false;
        started << id.value_or(QUuid());
        presenting = place;
        finish = std::move(onFinish);
        return true;
    }
    void end()
    {
        if (std::function<void()> done = std::exchange(finish, {}))
            done();
    }
    void cancel() override { end(); }
    void cancel(const QUuid &id) override
    {
        cancelled << id;
        end();
    }
    bool isSearching(const std::optional<QUuid> &) const override { return bool(finish); }
    bool isSearching() const override { return bool(finish); }
    std::optional<Outcome> outcome(const std::optional<QUuid> &id) const override
    {
        return last && last->sourceID == id ? last : std::nullopt;
    }
    void prepareForNote(
        const QUuid &, const QImage &, QWidget *, std::function<void(const NoteReadiness &)> done) override
    {
        if (done)
            done(false);
    }
    void cancelNote(const QUuid &) override { }
    void report(const std::optional<Outcome> &outcome)
    {
        last = outcome;
        Q_EMIT outcomeChanged();
    }
};

LibraryItem item(LibraryMediaKind kind = LibraryMediaKind::image)
{
    return LibraryItem(
        QUuid::createUuid(), kind, QStringLiteral("A/Capture.png"), QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
}

QImage picture(int width = 400, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Plays a recording by noting it with the library's calls.
class FakeRecordingPlayer : public QuickAccessRecordingPlayer
{
public:
    explicit FakeRecordingPlayer(QStringList &calls) : m_calls(calls) { }

    void play(const LibraryItem &played) override
    {
        m_calls << QStringLiteral("play ") + LibraryMediaKinds::rawValue(played.kind);
    }

private:
    QStringList &m_calls;
};

} // namespace

// The quick-access stack over a fake library and a clock moved by the test: how cards come, act,
// close by themselves, leave and come back, and the shutter flight's timeline.
class QuickAccessStackTest : public QObject
{
    Q_OBJECT

private:
    // Notes what the stack tells the program: the saved notices, the alerts and the Delete sounds.
    void hear(QuickAccessStackController &stack)
    {
        connect(&stack, &QuickAccessStackController::savedNoticeWanted, this,
            [this](const QString &path) { m_saved << path; });
        connect(&stack, &QuickAccessStackController::alertWanted, this,
            [this](const QString &message, const QString &text) { m_alerts << message + "|" + text; });
        connect(&stack, &QuickAccessStackController::deleteSoundWanted, this, [this] { ++m_deleteSounds; });
    }

    // A stack whose shutter flies in windows of its own.
    std::unique_ptr<QuickAccessStackController> flyingStack()
    {
        QuickAccessStackController::Environment environment
            = QuickAccessStackController::Environment::standard(&m_clock);
        environment.flightWindow = true;
        environment.platform = &m_platform;
        return std::make_unique<QuickAccessStackController>(*m_library, *m_preferences, environment);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_preferences;
    StandInJournal m_journal;
    std::unique_ptr<FakeLibrary> m_library;
    std::unique_ptr<FakeSearch> m_search;
    ManualClock m_clock;
    ManualClock m_tipClock;
    TestCapturePlatform m_platform; // the flights' fences
    std::unique_ptr<ShortcutStore> m_shortcuts;
    std::unique_ptr<CoachTips> m_tips;
    std::unique_ptr<QuickAccessStackController> m_stack;
    // What init made the stack with.
    QuickAccessStackController::Environment m_environment;
    Qt::KeyboardModifiers m_modifiers;
    int m_deleteSounds = 0;
    QStringList m_alerts;
    QStringList m_saved;
    QSet<QString> m_failingWrites;
    bool m_encoderFails = false;

    QuickAccessCard *screenshot(const std::optional<LibraryItem> &record = item(), QSizeF points = { 200, 150 })
    {
        auto *card = new QuickAccessCard(picture(), record, points);
        m_stack->show(card, QGuiApplication::primaryScreen(), QuickAccessArrival::slide, true);
        return card;
    }
    QuickAccessCard *recording(const std::optional<LibraryItem> &record = item(LibraryMediaKind::movie))
    {
        QuickAccessCard *card = record ? new QuickAccessCard(*record, picture(), 12.5)
                                       : new QuickAccessCard(picture(), std::nullopt, QSizeF(200, 150));
        m_stack->show(card, QGuiApplication::primaryScreen(), QuickAccessArrival::slide, false);
        return card;
    }
    QList<QuickAccessCard *> cards() { return m_stack->model().cards(); }
    // Puts a picture at the record's place in the library.
    void store(const LibraryItem &record, const QImage &image = picture())
    {
        const QString path = m_library->filePath(record);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(image.save(path, "PNG"));
    }
    // Pictures read for cards that come back, on the GUI thread and away from it; while reads are
    // held, each waits for the gate.
    std::atomic<int> m_readsOnGuiThread = 0;
    std::atomic<int> m_readsElsewhere = 0;
    std::atomic<bool> m_holdReads = false;
    std::shared_ptr<QSemaphore> m_readGate;
    void set(const QString &key, const QVariant &value) { QVERIFY(m_preferences->set(key, value)); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_preferences = std::make_unique<PreferencesStore>(m_dir->filePath("preferences.json"));
        // A user past the first card, unless a test says otherwise.
        QVERIFY(m_preferences->set(CoachTipSettings::shownKey(CoachTip::quickAccess), true));
        m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences, noSystemShortcuts());
        m_tipClock = ManualClock();
        m_tips = std::make_unique<CoachTips>(
            CoachTips::Environment { *m_preferences, *m_shortcuts, m_tipClock, CapturePlatform::session() });
        m_library = std::make_unique<FakeLibrary>(m_journal, m_dir->filePath("Library"));
        m_library->exportFolder = m_dir->filePath("Exports");
        QVERIFY(QDir().mkpath(m_library->exportFolder));
        m_search = std::make_unique<FakeSearch>();
        m_clock = ManualClock();
        m_modifiers = {};
        m_deleteSounds = 0;
        m_alerts.clear();
        m_saved.clear();
        m_failingWrites.clear();
        m_encoderFails = false;

        QuickAccessStackController::Environment environment
            = QuickAccessStackController::Environment::standard(&m_clock);
        environment.heldModifiers = [this] { return m_modifiers; };
        ExportBatch::Io &io = m_library->batchIo;
        const auto encode = io.encode;
        io.encode = [this, encode](const QImage &image, ImageFormat format) -> std::optional<QByteArray> {
            if (m_encoderFails && image.width() == 13)
                return std::nullopt;
            return encode(image, format);
        };
        const auto write = io.writeFile;
        io.writeFile = [this, write](const QString &path, const QByteArray &data) {
            if (m_failingWrites.contains(QFileInfo(path).completeBaseName()))
                return AtomicFile::Result { false, QStringLiteral("The disk is full."), false };
            return write(path, data);
        };
        m_readsOnGuiThread = 0;
        m_readsElsewhere = 0;
        m_holdReads = false;
        m_readGate = std::make_shared<QSemaphore>();
        const auto read = environment.readImage;
        environment.readImage = [this, read, gate = m_readGate](const QString &path) {
            if (m_holdReads)
                gate->acquire();
            ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? m_readsOnGuiThread
                                                                                  : m_readsElsewhere);
            return read(path);
        };
        // The records of item() all name this file.
        store(item());
        environment.flightWindow = false;
        environment.coachTips = m_tips.get();
        environment.search = m_search.get();
        m_environment = environment;
        m_stack = std::make_unique<QuickAccessStackController>(*m_library, *m_preferences, environment);
        hear(*m_stack);
    }
    void cleanup()
    {
        m_stack.reset();
        m_search.reset();
        m_tips.reset();
        m_shortcuts.reset();
        m_library.reset();
        m_preferences.reset();
        m_dir.reset();
    }

    void theFirstCardEverBringsItsTipWhichLeavesWithTheCard()
    {
        QVERIFY(m_preferences->remove(CoachTipSettings::shownKey(CoachTip::quickAccess)));
        QuickAccessCard *first = screenshot();
        QCOMPARE(m_tips->current(), std::optional<CoachTip>(CoachTip::quickAccess));
        // The pointer stands over the front card's middle.
        const QuickAccessSettings settings(m_preferences->completeView());
        const QRectF card = QuickAccessPlacement::frontCard(
            QuickAccessLayout(settings.size), QGuiApplication::primaryScreen(), settings.edge);
        const CoachTipCallout *callout = m_tips->callout();
        QVERIFY(std::abs(callout->panel()->x() + 12 + callout->view()->notchX() - card.center().x()) <= 1);
        m_stack->dismiss(first, true);
        QVERIFY(!m_tips->current());
        screenshot();
        QVERIFY(!m_tips->current());
    }

    void aFourthCardPushesTheOldestOut()
    {
        set("quickAccessAutoClose", true);
        QuickAccessCard *first = screenshot();
        QPointer<QuickAccessCard> oldest(first);
        QuickAccessCard *second = screenshot();
        QuickAccessCard *third = screenshot();
        QVERIFY(m_stack->hasTimer(first));
        QuickAccessCard *fourth = screenshot();
        QCOMPARE(cards(), (QList<QuickAccessCard *> { fourth, third, second }));
        // Pushed out: its timer gone, not remembered, and dropped.
        QVERIFY(!m_stack->lastClosed());
        QTRY_VERIFY(!oldest);
        QVERIFY(m_stack->panel());
        QCOMPARE(m_stack->panel()->geometry().size(), QSize(274, 534));
    }

    void theAutomaticCloseWaitsAndRestartsAfterHovering()
    {
        set("quickAccessAutoClose", true);
        set("quickAccessCloseAfter", 5);
        QuickAccessCard *card = screenshot();
        m_clock.advance(4.9);
        QCOMPARE(cards().size(), 1);
        // Pointing at the stack pauses the close; leaving waits the whole delay again.
        m_stack->setHovering(true);
        QVERIFY(!m_stack->hasTimer(card));
        m_clock.advance(10);
        QCOMPARE(cards().size(), 1);
        m_stack->setHovering(false);
        m_clock.advance(4.9);
        QCOMPARE(cards().size(), 1);
        m_clock.advance(0.2);
        QVERIFY(cards().isEmpty());
        QCOMPARE(m_stack->lastClosed(), card);
        // The panel goes 0.3 s after the last card.
        QVERIFY(m_stack->panel());
        m_clock.advance(0.3);
        QVERIFY(!m_stack->panel());
    }

    void theAutomaticCloseHoldsForEditorsAndSavesWhenAsked()
    {
        set("quickAccessAutoClose", true);
        set("quickAccessCloseAction", "saveAndClose");
        const LibraryItem record = item();
        QuickAccessCard *edited = screenshot(record);
        QuickAccessCard *other = screenshot();
        m_library->editing.insert(record.id);
        Q_EMIT m_library->FramewrightCaptureEditorsDidChange();
        QVERIFY(edited->isEditing());
        QCOMPARE(cards().first(), edited);
        QVERIFY(!m_stack->hasTimer(edited));
        m_clock.advance(10);
        QCOMPARE(cards(), QList<QuickAccessCard *> { edited });
        QCOMPARE(m_library->calls, QStringList { "export" });
        Q_UNUSED(other);
        // Closing the editor starts the wait afresh.
        m_library->editing.clear();
        Q_EMIT m_library->FramewrightCaptureEditorsDidChange();
        QVERIFY(m_stack->hasTimer(edited));
    }

    void aSavedCardLeavesAfterASecondAndKeepsItsTaskWhileHovered()
    {
        set("quickAccessAutoClose", true);
        m_library->exportAnswer = m_library->exportFolder + "/Capture.png";
        QuickAccessCard *card = screenshot();
        m_stack->perform(QuickAccessAction::save, card);
        // Nothing shows until the write is done.
        QVERIFY(!card->status());
        QVERIFY(m_saved.isEmpty());
        m_library->finishExports();
        QCOMPARE(card->status(), std::optional<QString>("Saved to Exports"));
        QCOMPARE(card->tick(), std::optional<QuickAccessAction>(QuickAccessAction::save));
        QCOMPARE(m_saved, QStringList { m_library->exportFolder + "/Capture.png" });
        m_stack->setHovering(true);
        QVERIFY(m_stack->hasTimer(card));
        m_clock.advance(1);
        QVERIFY(cards().isEmpty());
        // Brought back, it is a plain card again.
        QVERIFY(m_stack->restoreLast());
        QTRY_COMPARE(cards(), QList<QuickAccessCard *> { card });
        QVERIFY(!card->isLeaving);
        QVERIFY(!card->tick());
        QVERIFY(!card->status());
    }

    void closeAllThenBringBackTheCardThatWasAtTheBack()
    {
        QuickAccessCard *back = screenshot();
        screenshot();
        screenshot();
        m_stack->closeAll();
        QVERIFY(cards().isEmpty());
        QCOMPARE(m_stack->lastClosed(), back);
        QVERIFY(m_stack->restoreLast());
        QTRY_COMPARE(cards(), QList<QuickAccessCard *> { back });
        // Nothing remembered and an empty library: nothing to bring back.
        m_stack->perform(QuickAccessAction::trash, back);
        QVERIFY(!m_stack->lastClosed());
        QVERIFY(!m_stack->restoreLast());
    }

    // A closed card kept to be brought back lets its picture go (its library file has the same
    // pixels), reads it again when it comes back, and takes an edit's new record meanwhile with its
    // scale kept. One whose file has gone is forgotten: the newest capture without a card comes back.
    void aClosedCardLetsItsPictureGoUntilItComesBack()
    {
        LibraryItem record = item();
        record.pixelWidth = 400;
        record.pixelHeight = 300;
        QuickAccessCard *card = screenshot(record, QSizeF(200, 150));
        QVERIFY(card->holdsImage());
        m_stack->closeAll();
        QCOMPARE(m_stack->lastClosed(), card);
        QVERIFY(!card->holdsImage());
        LibraryItem edited = record;
        edited.fileName = QStringLiteral("B/Capture.png");
        edited.pixelWidth = 800;
        store(edited, picture(800, 300));
        Q_EMIT m_library->FramewrightLibraryImageDidChange({ edited, picture(800, 300) });
        QVERIFY(!card->holdsImage());
        QCOMPARE(card->item()->fileName, edited.fileName);
        QCOMPARE(card->pointSize(), QSizeF(400, 150));
        QVERIFY(m_stack->restoreLast());
        QTRY_COMPARE(cards(), QList<QuickAccessCard *> { card });
        QCOMPARE(card->image().size(), QSize(800, 300));
        m_stack->closeAll();

        // A recording card keeps its first frame: it is no file of the library to read again.
        QuickAccessCard *movie = recording();
        m_stack->closeAll();
        QCOMPARE(m_stack->lastClosed(), movie);
        QVERIFY(movie->holdsImage());

        LibraryItem goneRecord = item();
        goneRecord.fileName = QStringLiteral("Gone/Capture.png");
        QuickAccessCard *gone = screenshot(goneRecord);
        m_stack->closeAll();
        QCOMPARE(m_stack->lastClosed(), gone);
        QVERIFY(!m_stack->restoreLast()); // an empty library has nothing else
        QVERIFY(!m_stack->lastClosed());
        QVERIFY(cards().isEmpty());
    }

    // The picture of a card brought back is read away from the GUI thread and the card comes once it
    // is: a second Bring Back meanwhile brings no second card, and a stack gone by then hears nothing.
    void bringBackReadsThePictureAwayFromTheGuiThread()
    {
        QuickAccessCard *card = screenshot();
        m_stack->closeAll();
        QVERIFY(!card->holdsImage());
        QVERIFY(m_stack->restoreLast());
        QVERIFY(m_stack->restoreLast());
        QVERIFY(cards().isEmpty());
        QTRY_COMPARE(cards(), QList<QuickAccessCard *> { card });
        QTRY_COMPARE(m_stack->picturesBeingRead(), 0);
        QCOMPARE(cards(), QList<QuickAccessCard *> { card });
        QCOMPARE(card->image().size(), QSize(400, 300));
        QCOMPARE(m_readsOnGuiThread.load(), 0);
        QCOMPARE(m_readsElsewhere.load(), 1);

        m_stack->closeAll();
        m_holdReads = true;
        QVERIFY(m_stack->restoreLast());
        m_stack.reset();
        m_readGate->release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::processEvents();
        QCOMPARE(m_readsElsewhere.load(), 2);
    }

    // A capture brought back from the capture history comes as one card once its picture is read,
    // however often it is asked for meanwhile; one that cannot be read says so.
    void aCaptureFromTheHistoryComesOnceItsPictureIsRead_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("readable") << true;
        QTest::newRow("unreadable") << false;
    }
    void aCaptureFromTheHistoryComesOnceItsPictureIsRead()
    {
        QFETCH(bool, readable);
        LibraryItem record = item();
        if (!readable)
            record.fileName = QStringLiteral("Gone/Capture.png");
        m_stack->restore(record);
        m_stack->restore(record);
        QVERIFY(cards().isEmpty());
        QTRY_COMPARE(m_stack->picturesBeingRead(), 0);
        QCOMPARE(m_readsOnGuiThread.load(), 0);
        QCOMPARE(m_readsElsewhere.load(), 1);
        QCOMPARE(cards().size(), readable ? 1 : 0);
        QCOMPARE(m_alerts.size(), readable ? 0 : 1);
        if (readable) {
            QCOMPARE(cards().first()->item()->id, record.id);
            QCOMPARE(cards().first()->image().size(), QSize(400, 300));
        }
    }

    void bringBackTakesTheNewestItemWithoutACard()
    {
        LibraryHistoryStore store(m_dir->filePath("Library"));
        QVERIFY(store.prepare());
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture(60, 40).save(&buffer, "PNG"));
        const LibraryResult<LibraryItem> older
            = store.addImage(png, 60, 40, std::nullopt, std::nullopt, QDateTime::currentDateTime().addSecs(-60));
        const LibraryResult<LibraryItem> newer
            = store.addImage(png, 60, 40, std::nullopt, std::nullopt, QDateTime::currentDateTime());
        QVERIFY(older && newer);
        screenshot(newer.value());
        QVERIFY(m_stack->restoreLast());
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(cards().first()->item()->id, older.value().id);
        QVERIFY(!m_stack->restoreLast());
    }

    // A card closed while its capture is written is left alone when the write ends; the notice of
    // the saved file still comes, and a failed write shows nothing here (the library alerts).
    void aCardClosedWhileSavingIsLeftAlone_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("written, card remembered") << true << true;
        QTest::newRow("written, card trashed") << true << false;
        QTest::newRow("failed") << false << true;
    }
    void aCardClosedWhileSavingIsLeftAlone()
    {
        QFETCH(bool, written);
        QFETCH(bool, remembered);
        if (written)
            m_library->exportAnswer = m_library->exportFolder + "/Capture.png";
        QPointer<QuickAccessCard> card = screenshot();
        m_stack->perform(QuickAccessAction::save, card);
        m_stack->dismiss(card, remembered);
        QTRY_VERIFY(remembered || !card);
        m_library->finishExports();
        QCOMPARE(m_saved, written ? QStringList { *m_library->exportAnswer } : QStringList());
        QVERIFY(cards().isEmpty());
        if (card) {
            QVERIFY(!card->status());
            QVERIFY(!m_stack->hasTimer(card));
        }
        // Brought back, it is a plain card.
        if (remembered) {
            QVERIFY(m_stack->restoreLast());
            QTRY_COMPARE(cards(), QList<QuickAccessCard *> { card.data() });
            QVERIFY(!card->isLeaving);
        }
    }

    // A recording card leaves once its copy is in the export folder, not before; a failed copy keeps
    // it, and a card closed meanwhile is left alone.
    void aRecordingCardLeavesWhenItsCopyIsDone_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("closedMeanwhile");
        QTest::newRow("written") << true << false;
        QTest::newRow("failed") << false << false;
        QTest::newRow("closed meanwhile") << true << true;
    }
    void aRecordingCardLeavesWhenItsCopyIsDone()
    {
        QFETCH(bool, written);
        QFETCH(bool, closedMeanwhile);
        if (written)
            m_library->exportAnswer = m_library->exportFolder + "/Take.mp4";
        QuickAccessCard *other = screenshot();
        QPointer<QuickAccessCard> card = recording();
        m_stack->perform(QuickAccessAction::save, card);
        QCOMPARE(m_library->calls, QStringList { "saveToExportFolder" });
        QCOMPARE(cards(), (QList<QuickAccessCard *> { card.data(), other }));
        if (closedMeanwhile)
            m_stack->dismiss(card, false);
        QTRY_VERIFY(!closedMeanwhile || !card);
        m_library->finishExports();
        QCOMPARE(
            cards(), written ? QList<QuickAccessCard *> { other } : (QList<QuickAccessCard *> { card.data(), other }));
        QCOMPARE(m_stack->lastClosed() == card && card, written && !closedMeanwhile);
    }

    // The automatic close's save goes through the same background export and never waits for it.
    void theQuietSaveAsksTheBackgroundExport()
    {
        set("quickAccessAutoClose", true);
        set("quickAccessCloseAction", "saveAndClose");
        m_library->exportAnswer = m_library->exportFolder + "/Capture.png";
        screenshot();
        m_clock.advance(10);
        QVERIFY(cards().isEmpty());
        QCOMPARE(m_library->calls, QStringList { "export" });
        m_library->finishExports();
        QVERIFY(m_saved.isEmpty());
    }

    // Save All answers once the files are written, not before; the cards stay until then.
    void saveAllAnswersWhenTheFilesAreWritten()
    {
        QuickAccessCard *first = screenshot();
        QuickAccessCard *second = screenshot();
        QuickAccessCard *third = screenshot();
        MainThreadLibraryChanges::clear();
        std::optional<std::optional<QuickAccessController::Saved>> answer;
        m_stack->saveAll([&](const std::optional<QuickAccessController::Saved> &saved) { answer = saved; });
        QVERIFY(!answer);
        QCOMPARE(cards(), (QList<QuickAccessCard *> { third, second, first }));
        QTRY_VERIFY(answer);
        QVERIFY(*answer);
        QCOMPARE((*answer)->count, 3);
        QCOMPARE(QDir(m_library->exportFolder).entryList(QDir::Files).size(), 3);
        QVERIFY(cards().isEmpty());
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(MainThreadLibraryChanges::noted(), QStringList());
    }

    // A card closed while Save All writes stays closed; a card trashed meanwhile is gone without harm.
    void saveAllLeavesTheCardsClosedMeanwhile()
    {
        QuickAccessCard *kept = screenshot();
        QPointer<QuickAccessCard> trashed = screenshot();
        QuickAccessCard *closed = screenshot();
        std::optional<std::optional<QuickAccessController::Saved>> answer;
        m_stack->saveAll([&](const std::optional<QuickAccessController::Saved> &saved) { answer = saved; });
        m_stack->dismiss(closed, true);
        m_stack->dismiss(trashed, false);
        QTRY_VERIFY(answer);
        QTRY_VERIFY(!trashed);
        QCOMPARE((*answer)->count, 3);
        QVERIFY(cards().isEmpty());
        QCOMPARE(m_stack->lastClosed(), kept);
    }

    void saveAllKeepsTheCardsItCouldNotWrite()
    {
        const LibraryItem written = item();
        LibraryItem failing = item();
        failing.captureFileName = CaptureFileName::dated(
            QDateTime(QDate(2026, 1, 1), QTime(1, 1, 1)), std::nullopt, QTimeZone::systemTimeZone());
        m_failingWrites.insert(QFileInfo(failing.captureFileName->fileName("png")).completeBaseName());
        m_encoderFails = true;
        auto *unencodable = new QuickAccessCard(picture(13, 13), item(), QSizeF(13, 13));
        m_stack->show(unencodable, QGuiApplication::primaryScreen(), QuickAccessArrival::slide, false);
        QuickAccessCard *bad = screenshot(failing);
        QuickAccessCard *good = screenshot(written);

        std::optional<std::optional<QuickAccessController::Saved>> answer;
        m_stack->saveAll([&](const std::optional<QuickAccessController::Saved> &saved) { answer = saved; });
        QTRY_VERIFY(answer);
        const std::optional<QuickAccessController::Saved> saved = *answer;
        QVERIFY(saved);
        QCOMPARE(saved->count, 1);
        QCOMPARE(saved->folder, m_library->exportFolder);
        QCOMPARE(QDir(m_library->exportFolder).entryList(QDir::Files).size(), 1);
        QCOMPARE(cards(), (QList<QuickAccessCard *> { bad, unencodable }));
        QCOMPARE(m_stack->lastClosed(), good);
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY(m_alerts.first().startsWith("Lumatrope couldn't finish|Lumatrope could not save to Exports.\n\n"));
        QVERIFY(m_alerts.first().contains("The disk is full."));
        QVERIFY(m_alerts.first().contains("could not be encoded"));

        // Nothing written: no answer, and the cards stay.
        m_alerts.clear();
        answer.reset();
        m_stack->saveAll([&](const std::optional<QuickAccessController::Saved> &again) { answer = again; });
        QTRY_VERIFY(answer);
        QVERIFY(!*answer);
        QCOMPARE(cards().size(), 2);
        QCOMPARE(m_alerts.size(), 1);
    }

    void saveAllWithoutCardsAnswersNothing()
    {
        std::optional<std::optional<QuickAccessController::Saved>> answer;
        m_stack->saveAll([&](const std::optional<QuickAccessController::Saved> &saved) { answer = saved; });
        QVERIFY(answer);
        QVERIFY(!*answer);
    }

    void actions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("isRecording");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("remembered");
        using A = QuickAccessAction;
        const auto row = [](const char *name, A action, bool rec, Qt::KeyboardModifiers held, QStringList calls,
                             bool stays, bool remembered) {
            QTest::newRow(name) << int(action) << rec << held << calls << stays << remembered;
        };
        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        row("open screenshot", A::open, false, none, { "openEditor" }, true, false);
        row("open recording", A::open, true, none, { "openMedia" }, false, true);
        row("copy screenshot", A::copy, false, none, { "copyImage" }, true, false);
        row("copy recording", A::copy, true, none, { "copyFile" }, true, false);
        row("save screenshot", A::save, false, none, { "export" }, true, false);
        row("save screenshot with alt", A::save, false, alt, { "askToSave" }, true, false);
        row("save recording", A::save, true, none, { "saveToExportFolder" }, false, true);
        row("save recording with alt", A::save, true, alt, { "askToSaveFile" }, false, true);
        row("save screenshot with ctrl", A::save, false, ctrl, { "askToSave" }, true, false);
        row("save screenshot with shift", A::save, false, shift, { "export" }, true, false);
        row("pin screenshot", A::pin, false, none, { "pin" }, false, true);
        row("pin recording", A::pin, true, none, { "pin" }, false, true);
        row("trash screenshot", A::trash, false, none, { "trash" }, false, false);
        row("trash recording", A::trash, true, none, { "trash" }, false, false);
        row("close", A::close, false, none, {}, false, true);
        row("dropped", A::dropped, false, none, {}, false, true);
        row("dropped with alt", A::dropped, false, alt, {}, true, false);
        row("dropped with ctrl", A::dropped, false, ctrl, {}, true, false);
        row("dropped recording", A::dropped, true, none, {}, false, true);
    }
    void actions()
    {
        QFETCH(int, action);
        QFETCH(bool, isRecording);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, calls);
        QFETCH(bool, stays);
        QFETCH(bool, remembered);
        m_library->exportAnswer = m_library->exportFolder + "/A.png";
        m_library->askAnswer = m_dir->filePath("Chosen/A.png");
        QuickAccessCard *card = isRecording ? recording() : screenshot();
        m_modifiers = modifiers;
        m_stack->perform(QuickAccessAction(action), card);
        m_library->finishExports();
        QCOMPARE(m_library->calls, calls);
        QCOMPARE(cards().contains(card), stays);
        QCOMPARE(m_stack->lastClosed() == card, remembered);
        QCOMPARE(m_deleteSounds, QuickAccessAction(action) == QuickAccessAction::trash ? 1 : 0);
    }

    // Search this goes to the one web search, under the capture's library id (the card's own
    // without one), with the card as the place its panel comes up; a card whose editor is open
    // hands the search to that editor. The card stays, unclosed, until the search ends; a search
    // that cannot start gives the card its timer back at once. A movie or a GIF is not searched.
    void searchThis_data()
    {
        QTest::addColumn<bool>("recordingCard");
        QTest::addColumn<bool>("hasItem");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("screenshot") << false << true << false << true << true << QStringList();
        QTest::newRow("screenshot without item") << false << false << false << true << true << QStringList();
        QTest::newRow("in its open editor")
            << false << true << true << true << true << QStringList { "searchInEditor" };
        QTest::newRow("refused") << false << true << false << false << false << QStringList();
        QTest::newRow("recording") << true << true << false << true << false << QStringList();
    }
    void searchThis()
    {
        QFETCH(bool, recordingCard);
        QFETCH(bool, hasItem);
        QFETCH(bool, editing);
        QFETCH(bool, accepts);
        QFETCH(bool, searching);
        QFETCH(QStringList, calls);
        set("quickAccessAutoClose", true);
        m_search->accepts = accepts;
        const std::optional<LibraryItem> record = hasItem
            ? std::optional(item(recordingCard ? LibraryMediaKind::movie : LibraryMediaKind::image))
            : std::nullopt;
        QuickAccessCard *card = recordingCard ? recording(record) : screenshot(record);
        if (editing) {
            m_library->editing.insert(record->id);
            Q_EMIT m_library->FramewrightCaptureEditorsDidChange();
        }
        QCOMPARE(m_stack->hasTimer(card), !editing);
        m_stack->perform(QuickAccessAction::search, card);
        QCOMPARE(card->isSearching(), searching);
        QCOMPARE(m_library->calls, calls);
        QCOMPARE(m_stack->hasTimer(card), !searching && !editing);
        const bool direct = searching && !editing;
        QCOMPARE(m_search->started, direct ? QList<QUuid> { hasItem ? record->id : card->id() } : QList<QUuid>());
        if (direct) {
            QVERIFY(m_search->presenting);
            QCOMPARE(m_search->presenting->window(), m_stack->panel());
        }
        QuickSearchButton *button = m_stack->stackView() && m_stack->stackView()->cardView(card->id())
            ? m_stack->stackView()->cardView(card->id())->findChild<QuickSearchButton *>()
            : nullptr;
        QCOMPARE(button != nullptr, !recordingCard);
        if (button)
            QCOMPARE(button->isSearching(), searching);
        // The end of the search, however it comes, clears the card and restarts its wait.
        if (editing && m_library->editorSearchFinish) {
            m_library->editing.clear();
            Q_EMIT m_library->FramewrightCaptureEditorsDidChange();
            m_library->editorSearchFinish();
        } else {
            m_search->end();
        }
        QVERIFY(!card->isSearching());
        QVERIFY(m_stack->hasTimer(card));
        QVERIFY(cards().contains(card));
    }

    // A second press stops the card's search; the card waits for the search's end before its
    // timer comes back. A card that goes stops its search too.
    void searchThisAgainStopsTheSearch()
    {
        set("quickAccessAutoClose", true);
        const LibraryItem record = item();
        QuickAccessCard *card = screenshot(record);
        m_stack->perform(QuickAccessAction::search, card);
        QVERIFY(card->isSearching());
        m_search->accepts = true;
        const std::function<void()> finish = m_search->finish;
        m_search->finish = {};
        m_stack->perform(QuickAccessAction::search, card);
        QCOMPARE(m_search->cancelled, QList<QUuid> { record.id });
        QVERIFY(card->isSearching());
        QVERIFY(!m_stack->hasTimer(card));
        finish();
        QVERIFY(!card->isSearching());
        QVERIFY(m_stack->hasTimer(card));

        QuickAccessCard *other = screenshot();
        m_stack->perform(QuickAccessAction::search, other);
        QVERIFY(other->isSearching());
        m_stack->perform(QuickAccessAction::close, other);
        QCOMPARE(m_search->cancelled, (QList<QUuid> { record.id, other->item()->id }));
        QVERIFY(!other->isSearching());
    }

    // The outcome of a failed search shows on the card of that capture only, and goes with it.
    void theSearchOutcomeShowsOnItsCard()
    {
        QuickAccessCard *searched = screenshot();
        QuickAccessCard *other = screenshot(std::nullopt);
        const auto buttonOf = [this](QuickAccessCard *card) {
            return m_stack->stackView()->cardView(card->id())->findChild<QuickSearchButton *>();
        };
        QVERIFY(buttonOf(searched) && buttonOf(other));
        const ScreenshotSearchController::Outcome outcome { searched->item()->id, QStringLiteral("No text found"),
            QStringLiteral("No text") };
        m_search->report(outcome);
        QCOMPARE(buttonOf(searched)->outcome(),
            std::optional(QuickSearchButton::Outcome { outcome.message, outcome.shortText }));
        QCOMPARE(buttonOf(other)->outcome(), std::nullopt);
        // A card without a library item is asked for under its own id.
        m_search->report(ScreenshotSearchController::Outcome { other->id(), QStringLiteral("Offline"), QString() });
        QCOMPARE(buttonOf(searched)->outcome(), std::nullopt);
        QCOMPARE(buttonOf(other)->outcome()->message, QStringLiteral("Offline"));
        m_search->report(std::nullopt);
        QCOMPARE(buttonOf(other)->outcome(), std::nullopt);
    }

    // Stacked, the cards behind the front one are 6 % smaller each, keep their top edge and stay
    // centred, and show only their strip above the front card; fanned out, every card is whole.
    void theCardsBehindShrinkAndPeek()
    {
        QuickAccessCard *third = screenshot();
        QuickAccessCard *second = screenshot();
        QuickAccessCard *front = screenshot();
        QuickAccessStackView *stack = m_stack->stackView();
        QVERIFY(stack);
        const QuickAccessLayout &l = m_stack->model().layout();
        struct Expected
        {
            QuickAccessCard *card;
            double scale;
            std::optional<int> strip;
        };
        const QList<Expected> stacked { { front, 1, std::nullopt }, { second, 0.94, int(l.peek + l.radius) },
            { third, 0.88, int(2 * l.peek + l.radius) } };
        const auto check = [&](const QList<Expected> &expected) {
            for (const Expected &e : expected) {
                QuickAccessCardView *view = stack->cardView(e.card->id());
                QVERIFY(view);
                const QRect card = view->cardRect();
                QCOMPARE(card.width(), int(std::lround(l.width * e.scale)));
                QCOMPARE(card.height(), int(std::lround(l.height * e.scale)));
                QCOMPARE(card.top(), QuickAccessCardView::outerMargin);
                QVERIFY(std::abs(card.center().x() - view->rect().center().x()) <= 1);
                if (e.strip) {
                    // Nothing of the card shows above its top edge or below its strip.
                    QCOMPARE(view->mask().boundingRect().top(), QuickAccessCardView::outerMargin);
                    QCOMPARE(view->mask().boundingRect().bottom() + 1, QuickAccessCardView::outerMargin + *e.strip);
                } else {
                    QVERIFY(view->mask().isEmpty() || view->mask().boundingRect().height() > l.height);
                }
            }
        };
        check(stacked);
        m_stack->setHovering(true);
        QVERIFY(m_stack->model().fanned());
        check({ { front, 1, std::nullopt }, { second, 1, std::nullopt }, { third, 1, std::nullopt } });
        m_stack->setHovering(false);
        check(stacked);
    }

    // Open goes by what the capture is: a picture to the editor; a movie or a GIF to the media viewer,
    // playing, also from a card that shows it as a picture, since the editor would save its first frame
    // over the recording. Without the viewer's hook the library opens it.
    void openGoesByTheCapturesKind_data()
    {
        QTest::addColumn<bool>("recordingCard");
        QTest::addColumn<int>("kind"); // -1: no library item
        QTest::addColumn<bool>("player");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stays");
        const int image = int(LibraryMediaKind::image), movie = int(LibraryMediaKind::movie),
                  gif = int(LibraryMediaKind::gif);
        QTest::newRow("picture") << false << image << true << QStringList { "openEditor" } << true;
        QTest::newRow("picture without a record") << false << -1 << true << QStringList { "openEditor" } << true;
        QTest::newRow("movie") << true << movie << true << QStringList { "play movie" } << false;
        QTest::newRow("GIF") << true << gif << true << QStringList { "play gif" } << false;
        QTest::newRow("movie shown as a picture") << false << movie << true << QStringList { "play movie" } << false;
        QTest::newRow("GIF shown as a picture") << false << gif << true << QStringList { "play gif" } << false;
        QTest::newRow("GIF, no player") << true << gif << false << QStringList { "openMedia" } << false;
        QTest::newRow("GIF shown as a picture, no player")
            << false << gif << false << QStringList { "openMedia" } << false;
    }
    void openGoesByTheCapturesKind()
    {
        QFETCH(bool, recordingCard);
        QFETCH(int, kind);
        QFETCH(bool, player);
        QFETCH(QStringList, calls);
        QFETCH(bool, stays);
        QuickAccessStackController::Environment environment
            = QuickAccessStackController::Environment::standard(&m_clock);
        environment.flightWindow = false;
        FakeRecordingPlayer fakePlayer(m_library->calls);
        if (player)
            environment.recordingPlayer = &fakePlayer;
        QuickAccessStackController stack(*m_library, *m_preferences, environment);
        const std::optional<LibraryItem> record
            = kind < 0 ? std::nullopt : std::optional<LibraryItem>(item(LibraryMediaKind(kind)));
        auto *card = recordingCard ? new QuickAccessCard(*record, picture(), 3.5)
                                   : new QuickAccessCard(picture(), record, QSizeF(200, 150));
        stack.show(card, QGuiApplication::primaryScreen(), QuickAccessArrival::slide, false);
        stack.perform(QuickAccessAction::open, card);
        QCOMPARE(m_library->calls, calls);
        QCOMPARE(stack.model().cards().contains(card), stays);
    }

    void copyShowsItsTickForAMoment()
    {
        QuickAccessCard *card = screenshot();
        m_stack->perform(QuickAccessAction::copy, card);
        QCOMPARE(card->tick(), std::optional<QuickAccessAction>(QuickAccessAction::copy));
        m_clock.advance(0.5);
        m_stack->perform(QuickAccessAction::copy, card);
        m_clock.advance(0.5);
        QVERIFY(card->tick());
        m_clock.advance(0.3);
        QVERIFY(!card->tick());
    }

    void aCancelledSaveLeavesTheCardAsItWas()
    {
        set("quickAccessSaveButton", "ask");
        QuickAccessCard *card = screenshot();
        m_stack->perform(QuickAccessAction::save, card);
        QCOMPARE(m_library->calls, QStringList { "askToSave" });
        QVERIFY(!card->status());
        QVERIFY(!card->isLeaving);
        QVERIFY(cards().contains(card));
    }

    void saveAsOfACardWithoutPointWidthUsesOnePixelPerPoint_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("expected");
        QTest::newRow("half size") << 200.0 << 2.0;
        QTest::newRow("zero") << 0.0 << 1.0;
        QTest::newRow("below one") << 0.5 << 1.0;
        QTest::newRow("not a number") << std::nan("") << 1.0;
    }
    void saveAsOfACardWithoutPointWidthUsesOnePixelPerPoint()
    {
        QFETCH(double, points);
        QFETCH(double, expected);
        set("quickAccessSaveButton", "ask");
        QuickAccessCard *card = screenshot(item(), QSizeF(points, 150));
        m_stack->perform(QuickAccessAction::save, card);
        QCOMPARE(m_library->askedPixelsPerPoint, expected);
    }

    void anEditedCaptureKeepsItsCardsScale()
    {
        const LibraryItem record = item();
        QuickAccessCard *card = screenshot(record, QSizeF(200, 150));
        LibraryItem changed = record;
        changed.fileName = QStringLiteral("B/Capture.png");
        Q_EMIT m_library->FramewrightLibraryImageDidChange({ changed, picture(600, 300) });
        QCOMPARE(card->pointSize(), QSizeF(300, 150));
        QCOMPARE(card->item()->fileName, changed.fileName);
        QCOMPARE(card->image().width(), 600);
    }

    void hoveringPicksTheFrontmostCardUnderThePointer()
    {
        QuickAccessCard *back = screenshot();
        QuickAccessCard *front = screenshot();
        m_stack->setHovering(true);
        QVERIFY(m_stack->model().fanned());
        m_stack->setHoveredCard(back->id(), true);
        m_stack->setHoveredCard(front->id(), true);
        QCOMPARE(m_stack->model().hoveredCard(), std::optional<QUuid>(front->id()));
        m_stack->setHoveredCard(front->id(), false);
        QCOMPARE(m_stack->model().hoveredCard(), std::optional<QUuid>(back->id()));
        m_stack->setHovering(false);
        QVERIFY(!m_stack->model().hoveredCard());
        QVERIFY(!m_stack->model().fanned());
    }

    // The stack made anew to take Space and Escape as hot keys of the platform, with a large preview
    // for Space to open.
    CapturePreview *stackWithKeys(TestCapturePlatform &platform)
    {
        QuickAccessStackController::Environment environment = m_environment;
        environment.grabKeys = true;
        environment.platform = &platform;
        auto *preview = new CapturePreview(nullptr);
        environment.preview = preview;
        m_stack.reset();
        m_stack = std::make_unique<QuickAccessStackController>(*m_library, *m_preferences, environment);
        hear(*m_stack);
        preview->setParent(m_stack.get());
        return preview;
    }
    // Space and Escape for the preview, Delete and Ctrl+Backspace for the trash, in keysym order.
    static QList<std::pair<quint32, Modifiers>> hoverKeys()
    {
        return { { 0x20, Modifiers() }, { 0xff08, Modifiers(Modifier::ctrl) }, { 0xff1b, Modifiers() },
            { 0xffff, Modifiers() } };
    }
    static QList<std::pair<quint32, Modifiers>> sorted(QList<std::pair<quint32, Modifiers>> keys)
    {
        std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return keys;
    }

    // While the pointer is over the stack, Space and Escape are hot keys (and Delete and Ctrl+Backspace,
    // which trash the card under the pointer): the user's window keeps the keyboard, Space opens the
    // preview of the card and Escape closes it. They are let go once the
    // pointer has left and no preview shows.
    void hoverHoldsSpaceAndEscapeAsHotKeys()
    {
        TestCapturePlatform platform;
        CapturePreview *preview = stackWithKeys(platform);
        screenshot();
        QVERIFY(platform.groupKeys().isEmpty());
        m_stack->setHovering(true);
        QCOMPARE(sorted(platform.groupKeys()), hoverKeys());
        QVERIFY(!m_stack->panel()->acceptsFocus());
        QVERIFY(platform.pressGroupKey(0x20));
        QVERIFY(preview->isShowing());
        QVERIFY(platform.pressGroupKey(0xff1b));
        QVERIFY(!preview->isShowing());
        // Hovering still: the keys stay.
        QCOMPARE(sorted(platform.groupKeys()), hoverKeys());
        QVERIFY(platform.pressGroupKey(0x20));
        QVERIFY(preview->isShowing());
        // The preview keeps them after the pointer has left, until it closes.
        m_stack->setHovering(false);
        QCOMPARE(sorted(platform.groupKeys()), hoverKeys());
        preview->close();
        QVERIFY(platform.groupKeys().isEmpty());
        QVERIFY(!m_stack->panel()->acceptsFocus());
        // The program's own hot keys are none of the stack's business.
        QCOMPARE(platform.registerHotKey(1, 0x20, Modifiers()), CapturePlatform::HotKeyGrab::held);
    }

    // A key that cannot be held leaves neither held: the panel takes the keyboard instead while the
    // pointer is over it.
    void aRefusedKeyLetsThePanelTakeTheKeyboard_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("Space held by another program") << "space";
        QTest::newRow("Escape held by another program") << "escape";
        QTest::newRow("no display") << "display";
    }
    void aRefusedKeyLetsThePanelTakeTheKeyboard()
    {
        QFETCH(QString, refusal);
        TestCapturePlatform platform;
        stackWithKeys(platform);
        if (refusal == QLatin1String("space"))
            platform.takeByOthers(0x20, Modifiers());
        else if (refusal == QLatin1String("escape"))
            platform.takeByOthers(0xff1b, Modifiers());
        else
            platform.disconnect();
        screenshot();
        m_stack->setHovering(true);
        QVERIFY(platform.groupKeys().isEmpty());
        QVERIFY(m_stack->panel()->acceptsFocus());
        m_stack->setHovering(false);
        QVERIFY(!m_stack->panel()->acceptsFocus());
        QVERIFY(platform.groupKeys().isEmpty());
    }

    // Without the grab asked for, the stack holds no hot key at all.
    void withoutGrabsThePanelTakesTheKeyboard()
    {
        TestCapturePlatform platform;
        QuickAccessStackController::Environment environment = m_environment;
        environment.platform = &platform;
        m_stack.reset();
        m_stack = std::make_unique<QuickAccessStackController>(*m_library, *m_preferences, environment);
        hear(*m_stack);
        screenshot();
        m_stack->setHovering(true);
        QVERIFY(platform.groupKeys().isEmpty());
        QVERIFY(m_stack->panel()->acceptsFocus());
    }

    void keysWithModifiersPassOn()
    {
        screenshot();
        QVERIFY(!m_stack->handleKey(Qt::Key_Space, Qt::ShiftModifier));
        QVERIFY(!m_stack->handleKey(Qt::Key_Space, Qt::AltModifier));
        QVERIFY(!m_stack->handleKey(Qt::Key_Escape, Qt::NoModifier));
        QVERIFY(!m_stack->handleKey(Qt::Key_A, Qt::NoModifier));
        QVERIFY(m_stack->handleKey(Qt::Key_Space, Qt::NoModifier));
    }

    void aDragOfAllCardsClosesThemUnlessAltIsHeld()
    {
        // The files come from the library's writer: the drag is answered, maybe later.
        const auto dragOfAllCards = [this] {
            std::optional<std::optional<QuickAccessGroupDrag>> answer;
            m_stack->prepareDragOfAllCards(
                [&answer](const std::optional<QuickAccessGroupDrag> &drag) { answer = drag; });
            (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000);
            return answer.value_or(std::nullopt);
        };
        screenshot();
        QVERIFY(!dragOfAllCards());
        screenshot();
        screenshot();
        std::optional<QuickAccessGroupDrag> drag = dragOfAllCards();
        QVERIFY(drag);
        QCOMPARE(drag->images.size(), 3);
        m_modifiers = Qt::AltModifier;
        drag->dropped();
        QCOMPARE(cards().size(), 3);
        // Ctrl, held since it began this drag, does not keep them.
        m_modifiers = Qt::ControlModifier;
        drag->dropped();
        QVERIFY(cards().isEmpty());
    }

    void hidingSlidesThePanelOutByItsWidth()
    {
        screenshot();
        const QRect shown = m_stack->panel()->geometry();
        m_stack->toggleHidden();
        QVERIFY(m_stack->isHidden());
        QTRY_VERIFY(!m_stack->panel()->isVisible());
        QCOMPARE(m_stack->panel()->geometry(), shown.translated(-shown.width(), 0));
        m_stack->toggleHidden();
        QVERIFY(!m_stack->isHidden());
        QTRY_COMPARE(m_stack->panel()->geometry(), shown);
        QVERIFY(m_stack->panel()->isVisible());
    }

    void theFlightLandsOnceOnItsTimeline()
    {
        int landed = 0;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Global points with the origin at the lower left.
        m_stack->playShutter(picture(), QRectF(100, screen.height() - 400, 300, 200), 0, [&landed] { ++landed; });
        m_clock.advance(0.37);
        QCOMPARE(landed, 0);
        m_clock.advance(0.02);
        QCOMPARE(landed, 1);
        QCOMPARE(m_stack->flightsInFlight(), 1);
        m_clock.advance(1);
        QCOMPARE(landed, 1);
        QCOMPARE(m_stack->flightsInFlight(), 0);
        // Outside every screen there is no flight: the card comes at once.
        m_stack->playShutter(picture(), QRectF(-5000, -5000, 10, 10), 0, [&landed] { ++landed; });
        QCOMPARE(landed, 2);
        QCOMPARE(m_stack->flightsInFlight(), 0);
    }

    void theFlightsFrames()
    {
        const QRectF from(100, 100, 300, 200);
        const QRectF to(40, 800, 210, 150);
        ShutterFlight::Frame start = ShutterFlight::frame(0, from, to, false);
        QCOMPARE(start.rect, from);
        QCOMPARE(start.radius, 0.0);
        QCOMPARE(ShutterFlight::frame(0.024, from, to, false).veil, 0.4);
        QCOMPARE(ShutterFlight::frame(0.06, from, to, false).veil, 0.0);
        const ShutterFlight::Frame middle = ShutterFlight::frame(0.2, from, to, false);
        QVERIFY(middle.rect.width() < from.width() && middle.rect.width() > to.width());
        const ShutterFlight::Frame landed = ShutterFlight::frame(ShutterFlight::landSeconds + 0.15, from, to, false);
        QVERIFY(std::abs(landed.rect.x() - to.x()) < 1 && std::abs(landed.rect.y() - to.y()) < 1);
        QVERIFY(landed.radius > 14.9);
        // Reduced motion: the flash plays where the capture was; nothing moves.
        QCOMPARE(ShutterFlight::frame(0.024, from, to, true).veil, 0.4);
        QCOMPARE(ShutterFlight::frame(0.3, from, to, true).rect, from);
    }

    void theFlightsWindowHoldsEveryFrame_data()
    {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QRectF>("to");
        QTest::newRow("whole 4K display to a card") << QRectF(0, 0, 3840, 2160) << QRectF(8, 1808, 274, 344);
        QTest::newRow("fractional area up and right")
            << QRectF(100.4, 900.6, 300.3, 200.2) << QRectF(2000.5, 40, 210, 150);
        QTest::newRow("card larger than the area") << QRectF(500, 500, 40, 30) << QRectF(10, 10, 300, 200);
    }

    void theFlightsWindowHoldsEveryFrame()
    {
        QFETCH(QRectF, from);
        QFETCH(QRectF, to);
        // The window keeps its frame for the whole flight, so every frame's card must lie inside it.
        const QRect bounds = ShutterFlight::windowBounds(from, to, false);
        QVERIFY(bounds.contains(ShutterFlight::pathBounds(from, to, false)));
        for (double seconds = 0; seconds <= ShutterFlight::landSeconds + 0.3; seconds += 0.004) {
            const QRect card
                = ShutterFlight::cardRect(ShutterFlight::frame(seconds, from, to, false).rect, bounds.topLeft());
            QVERIFY2(QRect(QPoint(), bounds.size()).contains(card), qPrintable(QString::number(seconds)));
        }
        QCOMPARE(ShutterFlight::cardRect(from, bounds.topLeft()).size(), from.toAlignedRect().size());
        // Reduced motion: the flash stays where the capture was, and so does the window.
        QCOMPARE(ShutterFlight::pathBounds(from, to, true), from.toAlignedRect());
    }

    void theFlashPaintsLikeWhiteOverThePicture_data()
    {
        QTest::addColumn<double>("veil");
        QTest::addColumn<bool>("translucent");
        QTest::newRow("no flash, opaque") << 0.0 << false;
        QTest::newRow("peak, opaque") << 0.4 << false;
        QTest::newRow("fading, opaque") << 0.17 << false;
        QTest::newRow("no flash, translucent") << 0.0 << true;
        QTest::newRow("peak, translucent") << 0.4 << true;
    }

    void theFlashPaintsLikeWhiteOverThePicture()
    {
        QFETCH(double, veil);
        QFETCH(bool, translucent);
        QImage picture(40, 30, translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x * 6, y * 8, 200 - x * 3, translucent ? 60 + x * 4 : 255));
        }
        // The frame as the white veil painted over the picture on white.
        QImage expected(picture.size(), QImage::Format_RGB32);
        expected.fill(Qt::red);
        {
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), Qt::white);
            painter.drawImage(0, 0, picture);
            painter.fillRect(expected.rect(), QColor(255, 255, 255, int(std::lround(255 * veil))));
        }
        // Red shows through wherever the frame leaves a pixel unpainted.
        QImage painted(picture.size(), QImage::Format_RGB32);
        painted.fill(Qt::red);
        const ShutterFlight::FlashPaint paint = ShutterFlight::flashPaint(veil, picture.hasAlphaChannel());
        QCOMPARE(paint.whiteUnder, translucent || veil > 0);
        {
            QPainter painter(&painted);
            if (paint.whiteUnder)
                painter.fillRect(painted.rect(), Qt::white);
            painter.setOpacity(paint.pictureOpacity);
            painter.drawImage(0, 0, picture);
        }
        const int worst = worstChannelDifference(expected, painted);
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
    }

    // The owner closes the flight at a fixed moment; a flight still getting ready then must never come
    // on screen afterwards.
    void aFlightClosedBeforeItShowsNeverShows()
    {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QPointer<ShutterFlight> flight
            = new ShutterFlight(m_platform, picture, QRectF(10, 10, 400, 300), QRectF(500, 400, 80, 60), false);
        struct ShowWatch : QObject
        {
            bool shown = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                shown = shown || event->type() == QEvent::Show;
                return false;
            }
        } watch;
        flight->installEventFilter(&watch);
        // The page touching ends first, its notice waiting in the event queue when the owner closes.
        BackingStoreWarmer::waitFor(flight);
        flight->close();
        QTRY_VERIFY(!flight);
        QVERIFY(!watch.shown);
    }

    // A grab leaves flights out: one that would take off while a grab is readied waits for it, one on
    // screen is named among the windows to leave out, and one that landed while a grab hid it stays
    // hidden when the grab shows it again.
    void aGrabLeavesTheFlightsOut()
    {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        std::shared_ptr<void> hold = HUDPanel::holdShowing();
        QPointer<ShutterFlight> flight
            = new ShutterFlight(m_platform, picture, QRectF(10, 10, 400, 300), QRectF(500, 400, 80, 60), false);
        BackingStoreWarmer::waitFor(flight);
        QCoreApplication::processEvents();
        QVERIFY(!flight->isVisible());
        QVERIFY(ShutterFlight::visibleWindowIDs().isEmpty());
        hold.reset();
        QTRY_VERIFY(flight->isVisible());
        QCOMPARE(ShutterFlight::visibleWindowIDs(), QSet<quint32> { quint32(flight->winId()) });

        // The grab hides it; it lands meanwhile.
        flight->hide();
        flight->park();
        flight->show();
        QVERIFY(!flight->isVisible());
        QVERIFY(ShutterFlight::visibleWindowIDs().isEmpty());
        flight->close();
        QTRY_VERIFY(!flight);
    }

    // Flights in a row fly one window, hidden between them, whatever the area captured on that screen;
    // the window goes a while after the last flight.
    void flightsInARowShareOneWindowUntilTheyStop()
    {
        const std::unique_ptr<QuickAccessStackController> flying = flyingStack();
        QuickAccessStackController &stack = *flying;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRectF from(100, screen.height() - 400, 300, 200);
        int landed = 0;
        stack.playShutter(picture(), from, 0, [&landed] { ++landed; });
        m_clock.advance(1);
        QCOMPARE(stack.spareFlights().size(), 1);
        QPointer<ShutterFlight> first = stack.spareFlights().first();
        QVERIFY(first->isParked());
        QCOMPARE(first->geometry(), screen);
        // Its page touching may end after it was parked: it stays hidden.
        QTRY_VERIFY(!BackingStoreWarmer::pending(first));
        QCoreApplication::processEvents();
        QVERIFY(!first->isVisible());

        stack.playShutter(picture(), from, 0, [&landed] { ++landed; });
        QVERIFY(stack.spareFlights().isEmpty());
        QVERIFY(first->isVisible());
        m_clock.advance(1);
        QCOMPARE(landed, 2);
        QCOMPARE(stack.spareFlights(), QList<ShutterFlight *> { first.data() });
        QVERIFY(!first->isVisible());

        // Another area of the same screen.
        stack.playShutter(picture(), QRectF(screen.width() / 2, 20, 200, 100), 0, [&landed] { ++landed; });
        QVERIFY(stack.spareFlights().isEmpty());
        QVERIFY(first->isVisible());
        m_clock.advance(1);
        QCOMPARE(stack.spareFlights(), QList<ShutterFlight *> { first.data() });

        m_clock.advance(QuickAccessStackController::spareFlightSeconds);
        QVERIFY(stack.spareFlights().isEmpty());
        QTRY_VERIFY(!first);
    }

    // Captures faster than a flight: the next flight takes off while the last is in the air. Each has a
    // window; once both have flown, the next two fly them again instead of new ones.
    void overlappingFlightsReuseTheirWindows()
    {
        const std::unique_ptr<QuickAccessStackController> flying = flyingStack();
        QuickAccessStackController &stack = *flying;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRectF from(100, screen.height() - 400, 300, 200);
        stack.playShutter(picture(), from, 0, [] {});
        m_clock.advance(0.1);
        stack.playShutter(picture(), from, 0, [] {});
        QCOMPARE(stack.flightsInFlight(), 2);
        m_clock.advance(1);
        const QList<ShutterFlight *> flown = stack.spareFlights();
        QCOMPARE(flown.size(), 2);
        // A window flies again once its pages are mapped.
        QTRY_VERIFY(!BackingStoreWarmer::pending(flown[0]) && !BackingStoreWarmer::pending(flown[1]));

        stack.playShutter(picture(), from, 0, [] {});
        m_clock.advance(0.1);
        stack.playShutter(picture(), from, 0, [] {});
        QVERIFY(stack.spareFlights().isEmpty());
        QVERIFY(flown[0]->isVisible() && flown[1]->isVisible());
        m_clock.advance(1);
        const QList<ShutterFlight *> again = stack.spareFlights();
        QCOMPARE(QSet<ShutterFlight *>(again.begin(), again.end()), QSet<ShutterFlight *>(flown.begin(), flown.end()));

        // Three in the air at once: three windows, of which the two last to land are kept.
        for (int i = 0; i < 3; ++i) {
            stack.playShutter(picture(), from, 0, [] {});
            m_clock.advance(0.05);
        }
        QVERIFY(stack.spareFlights().isEmpty());
        m_clock.advance(1);
        QCOMPARE(stack.spareFlights().size(), QuickAccessStackController::spareFlightsKept);
    }

    // Captures in a row: the next capture's grab hides the stack as a card lands. The stack keeps its
    // window and shows with the new card once the grab is done; it never shows during the grab.
    void aCardLandingDuringAGrabShowsWithTheStackAfterIt()
    {
        screenshot();
        QPointer<HUDPanel> panel = m_stack->panel();
        QVERIFY(panel->isVisible());
        panel->conceal();
        screenshot();
        QCOMPARE(m_stack->panel(), panel.data());
        QVERIFY(!panel->isVisible());
        QCOMPARE(cards().size(), 2);
        panel->reveal();
        QVERIFY(panel->isVisible());
    }

    void aRecordingCardComesThroughThePresenter()
    {
        PresentedRecording presented { item(LibraryMediaKind::gif), picture(), 3600, std::nullopt };
        m_stack->showRecording(presented, 0);
        QCOMPARE(cards().size(), 1);
        QVERIFY(cards().first()->isRecording());
        QCOMPARE(cards().first()->badge(), std::optional<QString>("GIF · 1:00:00"));
    }
};

QTEST_MAIN(QuickAccessStackTest)
#include "tst_quickaccessstack.moc"
