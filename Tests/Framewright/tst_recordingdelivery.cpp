/*
 * Hands small files to RecordingDelivery::deliver() and checks the library record, the
 * after-capture actions, the card and what happens to the original file. The library keeps a real
 * store in a temporary folder, while its copy, save and naming actions, the cards, the display
 * choice and the media reads are fakes that note their calls in lists or in the fixture's log.
 * Preferences are set before deliver() is called. The answer comes through a callback once work on
 * another thread is done, so the tests run the event loop until it arrives, and again for the
 * card, which may come later.
 */
#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Capture/RecordingDelivery.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include "Support/MainThreadLibraryChanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The library over a real store, recording the after-capture actions.
class RecordingLibrary : public StandInLibraryController
{
public:
    using StandInLibraryController::StandInLibraryController;
    // Kept in call order and compared as a whole, so an action that should not have run fails a
    // test just as a missing one does.
    QStringList actions;
    QString exportFolder;

    // Renames nothing: it notes the lines and answers at once with what current() gives for the
    // item. With no lines the entry is "name " with its trailing space, and the tests match
    // exactly that.
    void finishNaming(const LibraryItem &item, const QStringList &lines,
        std::function<void(const std::optional<LibraryItem> &)> done) override
    {
        actions.append(QStringLiteral("name ") + lines.join(QLatin1Char('|')));
        done(current(item));
    }
    void copy(const LibraryItem &) override { actions.append(QStringLiteral("copy")); }
    // Makes a real copy, and does so before returning in spite of its name. The target name is
    // fixed and QFile::copy() does not overwrite, so a second save in the same fixture would
    // answer with no path.
    void exportFileInBackground(
        const LibraryItem &item, bool announce, std::function<void(std::optional<QString>)> done) override
    {
        actions.append(announce ? QStringLiteral("save and announce") : QStringLiteral("save"));
        const QString target = exportFolder + QStringLiteral("/take.mp4");
        done(QFile::copy(filePath(item), target) ? std::optional<QString>(target) : std::nullopt);
    }
};

class FakeCards : public QuickAccessPresenter
{
public:
    // Screenshot cards: a recording must never become one.
    QList<PresentedCard> cards;
    QList<PresentedRecording> recordings;
    // Grows in step with recordings, so an index means the same card in both lists.
    QList<quint32> displays;
    void playShutter(const QImage &, const QRectF &, quint32, std::function<void()>) override { }
    void show(const PresentedCard &card, quint32, CardArrival, bool) override { cards.append(card); }
    void showRecording(const PresentedRecording &card, quint32 displayID) override
    {
        recordings.append(card);
        displays.append(displayID);
    }
};

// Declared ahead because the two types need each other: FakeMedia refers to the fixture, and the
// fixture's constructor makes a FakeMedia. The method bodies that read the fixture therefore come
// after its definition.
struct Fixture;

// The recording's reads, answered from what the fixture holds; the reads run on a worker.
class FakeMedia : public RecordingMediaProbe
{
public:
    explicit FakeMedia(Fixture &f) : f(f) { }
    QFuture<QStringList> mediaTitleLines(const QString &path) const override;
    QImage firstFrame(const QString &, int) const override;
    std::optional<double> duration(const QString &path, LibraryMediaKind kind) const override;

private:
    Fixture &f;
};

// Every card goes to the region's own display.
class OwnDisplay : public CardDisplayChoice
{
public:
    // The fixture's region lies on display 3, so a card is expected on display 3.
    quint32 cardDisplay(const CaptureRegion &region) override { return quint32(region.displayID); }
};

// The order of the members is their lifetime. The temporary folder comes first, so it is removed
// last, after the library and preferences that live in it. The delivery comes after the displays,
// library, cards, preferences and log that it or its connections use, and so is destroyed before
// them.
struct Fixture
{
    QTemporaryDir folder;
    StandInJournal journal;
    RecordingLibrary library { journal, folder.filePath(QStringLiteral("Library")) };
    PreferencesStore preferences { folder.filePath(QStringLiteral("preferences.json")) };
    FakeCards cards;
    QStringList log;
    bool frameReadable = true;
    // No value stands for a length that could not be read.
    std::optional<double> duration = 2.5;
    OwnDisplay displays;
    std::unique_ptr<RecordingDelivery> delivery;
    QString movie = folder.filePath(QStringLiteral("Framewright-TAKE.mp4"));

    Fixture()
    {
        // Made in advance because QFile::copy() creates no folders. The folder's name also appears
        // in the card's status, "Saved to Exports".
        QDir(folder.path()).mkpath(QStringLiteral("Exports"));
        library.exportFolder = folder.filePath(QStringLiteral("Exports"));
        // The bytes are no real movie, which is enough because FakeMedia answers the media reads.
        // The file closes at the end of the constructor, so its content is on disk before a test
        // delivers it.
        QFile file(movie);
        if (file.open(QIODevice::WriteOnly))
            file.write("a movie");
        delivery = std::make_unique<RecordingDelivery>(
            std::make_shared<FakeMedia>(*this), &displays, library, cards, preferences);
        // The delivery is both sender and context in these connections, so they end with it and
        // cannot call into a fixture that is partly gone.
        QObject::connect(delivery.get(), &RecordingDelivery::alert, delivery.get(),
            [this](const QString &message, const QString &text) { log.append(message + QLatin1Char('/') + text); });
        QObject::connect(delivery.get(), &RecordingDelivery::savedToExportFolder, delivery.get(),
            [this](const QString &path) { log.append(QStringLiteral("saved ") + path); });
        QObject::connect(delivery.get(), &RecordingDelivery::openRequested, delivery.get(),
            [this](const LibraryItem &) { log.append(QStringLiteral("open")); });
    }

    // Writes all four switches, so a test does not lean on the default of one it leaves out.
    void set(bool quickAccess, bool copy, bool save, bool open)
    {
        const CaptureKind kind = CaptureKind::recording;
        preferences.set(AfterCaptureSettings::Key::quickAccess(kind), quickAccess);
        preferences.set(AfterCaptureSettings::Key::copy(kind), copy);
        preferences.set(AfterCaptureSettings::Key::save(kind), save);
        preferences.set(AfterCaptureSettings::Key::open(kind), open);
    }

    // Runs the event loop until the answer comes, for at most five seconds. An empty result means
    // no answer at all, which keeps silence apart from a refusal (false).
    std::optional<bool> deliver(const std::optional<CaptureApp> &app = std::nullopt)
    {
        std::optional<bool> answer;
        delivery->deliver(movie, CaptureRegion(3, QRectF(0, 0, 320, 200)), app, QDateTime::currentDateTime(),
            [&answer](bool taken) { answer = taken; });
        (void)QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000);
        return answer;
    }
};

QFuture<QStringList> FakeMedia::mediaTitleLines(const QString &path) const
{
    // The path is logged so that a test can tell which file was read: the take at its old place or
    // the library's copy.
    f.log.append(QStringLiteral("read lines ") + path);
    return QtFuture::makeReadyFuture(QStringList { QStringLiteral("Roadmap") });
}

QImage FakeMedia::firstFrame(const QString &, int) const
{
    // A null image stands for a frame that cannot be read. Otherwise the unusual size of 16 by 9
    // lets a test recognise this frame on the card.
    if (!f.frameReadable)
        return QImage();
    QImage frame(16, 9, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    return frame;
}

std::optional<double> FakeMedia::duration(const QString &path, LibraryMediaKind kind) const
{
    // Logs the kind and the suffix, not the path, so the expected line can be built from the
    // stored item.
    f.log.append(QStringLiteral("length of %1 %2").arg(LibraryMediaKinds::rawValue(kind), QFileInfo(path).suffix()));
    return f.duration;
}

} // namespace

// What becomes of a finished recording: the library record and the after-capture actions.
class RecordingDeliveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void afterCaptureActions_data()
    {
        QTest::addColumn<bool>("quickAccess");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("frameReadable");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("card");
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<bool>("notice");
        QTest::newRow("defaults: copy and card") << true << true << false << false << true << QStringList { "copy" }
                                                 << true << std::optional<QString>() << false;
        // The card itself carries the news of the save as its status, so no separate notice is
        // expected.
        QTest::newRow("save with a card") << true << false << true << false << true << QStringList { "save" } << true
                                          << std::optional<QString>("Saved to Exports") << false;
        // Opening the recording takes the place of the card even with quick access on. The news of
        // the save then goes out through the savedToExportFolder signal.
        QTest::newRow("save and open") << true << false << true << true << true << QStringList { "save" } << false
                                       << std::optional<QString>() << true;
        QTest::newRow("save, no card") << false << false << true << false << true << QStringList { "save" } << false
                                       << std::optional<QString>() << true;
        // The save still goes ahead, but without a first frame there is no card, and no notice in
        // its place.
        QTest::newRow("unreadable first frame") << true << false << true << false << false << QStringList { "save" }
                                                << false << std::optional<QString>() << false;
    }
    void afterCaptureActions()
    {
        QFETCH(bool, quickAccess);
        QFETCH(bool, copy);
        QFETCH(bool, save);
        QFETCH(bool, open);
        QFETCH(bool, frameReadable);
        QFETCH(QStringList, actions);
        QFETCH(bool, card);
        QFETCH(std::optional<QString>, status);
        QFETCH(bool, notice);
        Fixture f;
        f.set(quickAccess, copy, save, open);
        f.frameReadable = frameReadable;
        QCOMPARE(f.deliver(), std::optional<bool>(true));
        const LibraryResult<QList<LibraryItem>> stored = f.library.store().load();
        QVERIFY(stored);
        QCOMPARE(stored.value().size(), 1);
        QCOMPARE(stored.value().first().kind, LibraryMediaKind::movie);
        QCOMPARE(*stored.value().first().source, LibraryCaptureSource::recording);
        QCOMPARE(f.library.actions, actions);
        QCOMPARE(f.log.contains(QStringLiteral("open")), open);
        if (card) {
            // Retried because the card may arrive after the answer that deliver() waited for.
            QTRY_COMPARE(f.cards.recordings.size(), 1);
            QCOMPARE(f.cards.recordings.first().status, status);
            QCOMPARE(f.cards.displays.first(), quint32(3));
        } else {
            // There is no event to wait for when nothing should happen, so the loop runs for a
            // moment to give an unwanted card the chance to show up.
            QTest::qWait(50);
            QVERIFY(f.cards.recordings.isEmpty());
        }
        QVERIFY(f.cards.cards.isEmpty());
        bool saved = false;
        for (const QString &line : f.log)
            saved = saved || line.startsWith(QStringLiteral("saved "));
        // The lines come from the savedToExportFolder connection in the fixture, so this tells
        // whether the separate notice was sent.
        QCOMPARE(saved, notice);
        // The take moved into the library.
        QVERIFY(!QFile::exists(f.movie));
    }

    // The take is renamed into the library on a worker, not copied on this thread: the stored file
    // is the take's own, and the delivery asked the store for no change on this thread.
    void theTakeMovesIntoTheLibrary()
    {
        Fixture f;
        f.set(true, false, false, false);
        // A rename within one file system keeps the inode and the device, while a copy gets a new
        // inode. The library lies in the same temporary folder as the take, so a rename is
        // possible here.
        struct stat before = {};
        QCOMPARE(::stat(QFile::encodeName(f.movie).constData(), &before), 0);
        // The notes are reached through static functions and not through the fixture, so whatever
        // was noted earlier is dropped before the delivery starts.
        MainThreadLibraryChanges::clear();
        std::optional<bool> answer;
        // Called directly because the fixture's deliver() runs the event loop, which would hide
        // whether the answer came before this call returned.
        f.delivery->deliver(f.movie, CaptureRegion(3, QRectF(0, 0, 320, 200)), std::nullopt,
            QDateTime::currentDateTime(), [&answer](bool taken) { answer = taken; });
        // Nothing is answered before the worker is done.
        QVERIFY(!answer);
        QTRY_COMPARE(answer, std::optional<bool>(true));
        QCOMPARE(MainThreadLibraryChanges::noted(), QStringList());
        const LibraryItem stored = f.library.store().load().value().first();
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(f.library.filePath(stored)).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_dev, before.st_dev);
        QFile file(f.library.filePath(stored));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a movie"));
        QVERIFY(!QFile::exists(f.movie));
        // Waits for the card too, so that the work following the answer has reached it before the
        // fixture and its folder go away.
        QTRY_COMPARE(f.cards.recordings.size(), 1);
    }

    // A library that cannot take the recording leaves the take where it was, whole, for the take to
    // keep, after the alert.
    void aTakeTheLibraryCannotStoreIsKept()
    {
        Fixture f;
        f.set(true, true, true, false);
        // Opening a file for writing does not create its folder, so the library's root is made by
        // hand before the broken index is put there.
        QVERIFY(QDir().mkpath(f.library.store().rootPath()));
        QFile index(f.library.store().indexPath());
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("{ not an index");
        index.close();
        QCOMPARE(f.deliver(), std::optional<bool>(false));
        // The alert is the only entry: no text was read, no length was asked for, and nothing was
        // saved or opened.
        QCOMPARE(f.log.size(), 1);
        // Only the beginning is compared, because the cause follows the blank line and its wording
        // is not fixed here.
        QVERIFY(f.log.first().startsWith(
            QStringLiteral("Lumatrope couldn't finish/Lumatrope could not add this recording to the library.\n\n")));
        QFile take(f.movie);
        QVERIFY(take.open(QIODevice::ReadOnly));
        QCOMPARE(take.readAll(), QByteArray("a movie"));
        // Copy and save were both switched on, so an empty list shows that a failed store stops
        // the actions altogether.
        QVERIFY(f.library.actions.isEmpty());
        QVERIFY(f.cards.recordings.isEmpty());
        // The failed attempt must not leave a folder for the item behind in the library.
        QVERIFY(QDir(f.library.store().mediaPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // The card of a movie or a GIF is a recording card (it plays the recording), with the stored
    // record, the first frame and the length: as a screenshot card its first frame went to the image
    // editor, whose first save replaced the movie with a picture.
    void theCardIsARecordingCard_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<std::optional<double>>("length");
        QTest::addColumn<LibraryMediaKind>("kind");
        QTest::addColumn<double>("duration");
        QTest::newRow("movie") << "mp4" << std::optional<double>(2.5) << LibraryMediaKind::movie << 2.5;
        QTest::newRow("GIF") << "gif" << std::optional<double>(4.0) << LibraryMediaKind::gif << 4.0;
        // A card still appears when the length cannot be read, with 0 as its duration.
        QTest::newRow("length unreadable") << "mp4" << std::optional<double>() << LibraryMediaKind::movie << 0.0;
    }
    void theCardIsARecordingCard()
    {
        QFETCH(QString, extension);
        QFETCH(std::optional<double>, length);
        QFETCH(LibraryMediaKind, kind);
        QFETCH(double, duration);
        Fixture f;
        // The content is the same in all rows, so the suffix alone makes the difference between a
        // movie and a GIF.
        f.movie = f.folder.filePath(QStringLiteral("Framewright-TAKE.") + extension);
        QFile file(f.movie);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a recording");
        // Closed by hand, since the object lives until the test ends and its buffered bytes have
        // to be on disk before the delivery.
        file.close();
        f.duration = length;
        f.set(true, false, false, false);
        QCOMPARE(f.deliver(), std::optional<bool>(true));
        QTRY_COMPARE(f.cards.recordings.size(), 1);
        QVERIFY(f.cards.cards.isEmpty());
        const PresentedRecording card = f.cards.recordings.first();
        const LibraryItem stored = f.library.store().load().value().first();
        QCOMPARE(card.item, stored);
        QCOMPARE(card.item.kind, kind);
        QCOMPARE(card.duration, duration);
        QCOMPARE(card.firstFrame.size(), QSize(16, 9));
        // The length is read from the library's copy, by its kind.
        QVERIFY(f.log.contains(
            QStringLiteral("length of %1 %2")
                .arg(LibraryMediaKinds::rawValue(kind), QFileInfo(f.library.filePath(stored)).suffix())));
    }

    void aFileTheLibraryRefusesIsNotTaken()
    {
        Fixture f;
        f.movie = f.folder.filePath(QStringLiteral("take.txt"));
        QFile file(f.movie);
        // Opening creates the file, so it exists but is empty; the refusal is not about a missing
        // file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(f.deliver(), std::optional<bool>(false));
        QCOMPARE(f.log.size(), 1);
        QVERIFY(f.log.first().startsWith(
            QStringLiteral("Lumatrope couldn't finish/Lumatrope could not add this recording to the library.\n\n")));
        QVERIFY(f.library.actions.isEmpty());
    }

    void namingByContent_data()
    {
        QTest::addColumn<std::optional<CaptureApp>>("app");
        QTest::addColumn<QString>("naming");
        QTest::addColumn<bool>("readsLines");
        // The app brings a window title, so the recording's text is not read and the naming step
        // gets no lines, which leaves "name " with nothing after it.
        QTest::newRow("window title") << std::optional<CaptureApp>(
            CaptureApp(QStringLiteral("Editor"), std::nullopt, QStringLiteral("Plan")))
                                      << "name " << false;
        QTest::newRow("text of the recording") << std::optional<CaptureApp>() << "name Roadmap" << true;
    }
    void namingByContent()
    {
        QFETCH(std::optional<CaptureApp>, app);
        QFETCH(QString, naming);
        QFETCH(bool, readsLines);
        Fixture f;
        f.preferences.set(QStringLiteral("nameCapturesByContent"), true);
        f.set(false, false, false, false);
        QCOMPARE(f.deliver(app), std::optional<bool>(true));
        QCOMPARE(f.library.actions, QStringList { naming });
        // The lines are read from the library's file, where the take now lies.
        QCOMPARE(f.log.contains(QStringLiteral("read lines ") + f.library.filePath(f.library.store().load()->first())),
            readsLines);
    }

    // The switch takes a Boolean or a number that is exactly 0 or 1, as every other reader of it does.
    void theNamingSwitchTakesTheStoredBooleanForms_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("named");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("1") << QVariant(qint64(1)) << true;
        QTest::newRow("0") << QVariant(qint64(0)) << false;
        QTest::newRow("false") << QVariant(false) << false;
        // Text is neither of the accepted forms, so even "yes" counts as off.
        QTest::newRow("text") << QVariant(QStringLiteral("yes")) << false;
    }
    void theNamingSwitchTakesTheStoredBooleanForms()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, named);
        Fixture f;
        f.preferences.set(QStringLiteral("nameCapturesByContent"), stored);
        f.set(false, false, false, false);
        QCOMPARE(f.deliver(CaptureApp(QStringLiteral("Editor"), std::nullopt, QStringLiteral("Plan"))),
            std::optional<bool>(true));
        // contains() on a string list matches whole entries. The app has a window title, so the
        // naming entry is exactly "name ".
        QCOMPARE(f.library.actions.contains(QStringLiteral("name ")), named);
    }

    void cardThumbnailSizes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("pixels");
        // The sizes come in steps: 140 and 168 share 384, and 210 and 250 share 512, so cards of
        // similar width ask for the same thumbnail. A width of 5000 is held at 2048.
        QTest::newRow("140") << 140.0 << 384;
        QTest::newRow("168") << 168.0 << 384;
        QTest::newRow("210") << 210.0 << 512;
        QTest::newRow("250") << 250.0 << 512;
        QTest::newRow("350") << 350.0 << 768;
        QTest::newRow("huge") << 5000.0 << 2048;
    }
    void cardThumbnailSizes()
    {
        QFETCH(double, width);
        QFETCH(int, pixels);
        QCOMPARE(RecordingDelivery::thumbnailPixels(width), pixels);
    }
};

// Brings its own main(), so this test has to be built as a program separate from the other one.
QTEST_MAIN(RecordingDeliveryTest)
#include "tst_recordingdelivery.moc"
