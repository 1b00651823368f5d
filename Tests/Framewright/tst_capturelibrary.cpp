/*
 * Drives CaptureLibrary through its public calls and checks what it answers, which signals it
 * sends and what its index and files hold on disk. init() builds a fresh library for every test
 * function and data row, and makeLibrary() plugs in collaborators whose lambdas note each request
 * in member lists and answer from member variables, so a test sets the variable first and then
 * makes the call. Storing runs on a writer thread and many answers arrive through the event loop,
 * hence the QTRY macros and the small helpers that wait for a callback. Background PNG encodings
 * stay open in m_encodings until a test answers them, which lets it choose their order or leave
 * them unanswered. cleanup() takes everything down in an order that keeps the library alive as
 * long as something may still call into it.
 */
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/StandIns/LibraryAnswers.h"
#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "LibraryFakes.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/MainThreadLibraryChanges.h"
#include "Support/PatternWindow.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPromise>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <sys/stat.h>

#include <utility>

namespace {

// An editor window as the library sees it: it remembers how often it was brought forward.
class FakeEditor final : public CaptureEditor
{
public:
    // The hooks are the editor's way back into the library. A test can call them itself, as a
    // window would on closing, searching or saving.
    FakeEditor(const QImage &picture, const std::optional<LibraryItem> &opened, CaptureEditorHooks editorHooks)
        : image(picture), item_(opened), hooks(std::move(editorHooks))
    { }
    std::optional<LibraryItem> item() const override { return item_; }
    std::optional<QImage> currentPixels() const override { return image; }
    void bringForward() override { ++broughtForward; }
    // As the editor window does: the picture as it now looks goes to the library's search.
    bool searchScreenshot(std::function<void()> onFinish) override
    {
        // Gives false when the library passed no search hook. The picture sent is the one held
        // now, not the stored file, so a test can tell an edited picture from the saved one by its
        // size.
        return hooks.onSearch && hooks.onSearch(image, &window, std::move(onFinish));
    }
    QWidget window; // the editor's own window, from which it searches

    // As the editor window does: an edit waiting for its autosave is handed over now.
    void savePendingEdits() override
    {
        // std::exchange empties `unsaved` before the hook's body runs, so the same edit cannot be
        // handed over twice, even if the hook leads back here. The `true` asks for a save at once
        // instead of a background encoding. Without a hook the edit stays where it is.
        if (!unsaved.isNull() && hooks.onSave)
            hooks.onSave(EditorEdits { std::exchange(unsaved, QImage()), true });
    }

    // Tests hand openEditor() a picture of another size than the stored one to stand for an edit,
    // such as 5 by 3 for a capture of 8 by 8.
    QImage image;
    std::optional<LibraryItem> item_;
    CaptureEditorHooks hooks;
    int broughtForward = 0;
    QImage unsaved; // an edit whose autosave has not come yet
};

// Another program's picture on the clipboard, as Qt's X11 clipboard offers it: the encoded bytes
// under their type, and a decoded image made from them with Qt's own reader on request.
class ForeignPictureData : public QMimeData
{
public:
    ForeignPictureData(QString type, QByteArray encoded) : m_type(std::move(type)), m_encoded(std::move(encoded)) { }
    // Both types are announced without decoding anything, so a reader can choose the encoded bytes
    // and leave the decoded image alone.
    QStringList formats() const override { return { m_type, QStringLiteral("application/x-qt-image") }; }
    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        // Decoding happens here, at the moment the image type is asked for, and with no bound on
        // the size. Code that wants to limit what gets decoded has to ask for the encoded type
        // instead. Bytes that Qt cannot read give a null image.
        if (type == u"application/x-qt-image")
            return QImage::fromData(m_encoded);
        // An unknown type answers with an invalid QVariant, which QMimeData treats as having no
        // such data.
        return type == m_type ? QVariant(m_encoded) : QVariant();
    }

private:
    QString m_type;
    QByteArray m_encoded;
};

// A GIF of one 1 by 1 frame on a logical screen of `screen`: 35 bytes.
QByteArray gifOnScreen(QSize screen)
{
    QByteArray gif("GIF89a");
    // Width comes first, then height, each as two bytes with the low one in front. A side of 11000
    // is 0x2AF8 and gives F8 2A; a side of 20 gives 14 00. A side above 65535 would lose its upper
    // bits.
    for (const int side : { screen.width(), screen.height() }) {
        gif.append(char(side & 0xff));
        gif.append(char(side >> 8));
    }
    // The lengths are passed explicitly because the pieces contain zero bytes: built from the
    // pointer alone, a QByteArray would end at the first of them. With the 6 bytes of the
    // signature and the 4 of the size, 9 + 10 + 6 makes up the 35.
    gif.append(QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9));
    gif.append(QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10));
    gif.append(QByteArray("\x02\x02\x44\x01\x00\x3b", 6));
    return gif;
}

} // namespace

// The library facade over a library in a temporary folder: storing with and without naming by
// content, adding files and clipboard contents, looking items up, exporting and copying.
class CaptureLibraryTest : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary folders all paths in the tests come from. It is made first and released
    // last, as the preferences file and the library both live inside it.
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    // What the library asks, answered by the test; they outlive the library.
    FakeLibraryDialogs m_dialogs;
    // Serves as both the reader of titles from pictures and the one for media files; see
    // makeLibrary(), which hands the same object over twice.
    FakeTitleReading m_titles;
    FakeTextRecognizing m_recognizer;
    FakeEditorMaker m_editorMaker;
    FakeLibrarySearch m_search;
    // Declared after the collaborators, so that it is destroyed before them even when cleanup()
    // did not run: members go in reverse order of declaration.
    std::unique_ptr<CaptureLibrary> m_library;
    QStringList m_events; // "alert …", "notice …", "editor …", "media …", "saved …"
    LibraryController *m_mediaLibrary = nullptr; // the library a media viewer was asked to play from
    // Counts title readings from pictures. Readings for media files are answered without being
    // counted.
    int m_titleRequests = 0;
    QStringList m_titleLines;
    // When set, title requests for pictures get this promise's future, and naming stands still
    // until the test finishes it. When null, they are answered at once from m_titleLines.
    std::shared_ptr<QPromise<QStringList>> m_pendingTitles;
    // Background PNG encodings wait here until the test answers them.
    QList<std::pair<QImage, std::shared_ptr<QPromise<std::optional<QByteArray>>>>> m_encodings;
    // Shares ownership with the library, so an editor can still be inspected after the library has
    // let go of it. Its size counts the editors ever made in the test, not those open now.
    QList<std::shared_ptr<FakeEditor>> m_editors;
    // The answers of the two save dialogs. Both are read when the dialog is asked, so a test may
    // change them between two calls on the same library.
    QString m_chosenDestination;
    std::optional<std::pair<QString, SaveAsFormat>> m_chosenImageDestination;
    // Text recognitions asked for, each with the thread that asked.
    QList<QThread *> m_recognitionThreads;
    // Web searches started: the picture's size and the source they belong to.
    QList<std::pair<QSize, QUuid>> m_searches;
    QList<QWidget *> m_presenters; // the window each search was asked from

    // The library's folder. Tests open a second LibraryHistoryStore on the same path to change the
    // index behind the library's back or to read what really reached the disk.
    QString root() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    void makeLibrary(const QString &rootPath)
    {
        // The lambdas capture `this` and look at the members when they are called, not now. That
        // is why m_titleLines or m_pendingTitles can be set after the library has been made.
        m_titles.lines = [this](const QImage &) {
            ++m_titleRequests;
            if (m_pendingTitles)
                return m_pendingTitles->future();
            return QtFuture::makeReadyFuture(m_titleLines);
        };
        m_titles.mediaLines = [this](const QString &) { return QtFuture::makeReadyFuture(m_titleLines); };
        m_editorMaker.make
            = [this](const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks) {
                  // The editor goes into m_editors before the library receives it, so the test
                  // finds it there as soon as the call that opened it returns.
                  auto editor = std::make_shared<FakeEditor>(image, item, std::move(hooks));
                  m_editors.append(editor);
                  return editor;
              };
        m_dialogs.destination = [this](const QString &, const QString &) { return m_chosenDestination; };
        m_dialogs.imageDestination
            = [this](const QString &, const QString &, SaveAsFormat) { return m_chosenImageDestination; };
        // The "recognised" text is the size of the picture that was read: a picture of 12 by 5
        // gives "12x5". A test can thus tell which version of a file the library handed over.
        m_recognizer.text = [this](const QImage &image) {
            m_recognitionThreads << QThread::currentThread();
            return QtFuture::makeReadyFuture(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()));
        };
        m_search.started = [this](const QImage &image, QWidget *presenting, const std::optional<QUuid> &source) {
            // A search without a source is noted under the null id, which a test can tell apart
            // from an id the library made up.
            m_searches.append({ image.size(), source.value_or(QUuid()) });
            m_presenters.append(presenting);
            return true;
        };
        CaptureLibrary::Environment environment;
        environment.dialogs = &m_dialogs;
        environment.titles = &m_titles;
        environment.mediaTitles = &m_titles;
        environment.recognizer = &m_recognizer;
        environment.editors = &m_editorMaker;
        environment.search = &m_search;
        // Each call leaves its picture and an open promise in m_encodings and returns at once, so
        // no encoding finishes by itself. A test that wants the write to go on adds the result and
        // finishes the promise; the position in the list is the order of the requests.
        environment.encodePNG = [this](const QImage &image) {
            auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
            promise->start();
            m_encodings.append({ image, promise });
            return promise->future();
        };
        // A folder inside the temporary one, so copies made for dragging or for the clipboard stay
        // within the test's own files and can be compared by path.
        environment.transferFolder = [this] { return m_isolated->tempDir() + QStringLiteral("/Lumatrope Transfers"); };
        m_library = std::make_unique<CaptureLibrary>(environment, *m_preferences, rootPath);
        // The connections are made after the constructor has returned. Anything the library
        // announced during its construction is therefore absent from m_events.
        CaptureLibrary *library = m_library.get();
        connect(library, &CaptureLibrary::alertWanted, this,
            [this](const QString &text) { m_events << QStringLiteral("alert ") + text; });
        connect(library, &CaptureLibrary::noticeWanted, this,
            [this](const QString &title, const QString &message, const QString &symbol) {
                m_events << QStringLiteral("notice %1|%2|%3").arg(title, message, symbol);
            });
        connect(library, &CaptureLibrary::editorWanted, this,
            [this](const QImage &image, const std::optional<LibraryItem> &item) {
                // Writes size and source, for example "editor 20x10 file", or "none" in place of
                // the source for a picture with no record. An item that comes with this signal
                // must have a source, because it is dereferenced without a check.
                m_events << QStringLiteral("editor %1x%2 %3")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(item ? LibraryCaptureSources::rawValue(*item->source) : QStringLiteral("none"));
            });
        connect(library, &CaptureLibrary::mediaWanted, this, [this](const LibraryItem &item, LibraryController *from) {
            // Kept as a pointer, not as text, so that a test can compare it with the library
            // itself.
            m_mediaLibrary = from;
            m_events << QStringLiteral("media %1").arg(LibraryMediaKinds::rawValue(item.kind));
        });
        // The records the library knows come from its writer's first read.
        QVERIFY(QTest::qWaitFor([library] { return library->recordsKnown(); }, 5000));
    }

    // The record as the index on disk holds it, for what the quit wrote after the event loop ended.
    std::optional<LibraryItem> written(const LibraryItem &item) const
    {
        // Loads the index from disk instead of asking current(), whose answer may run ahead of the
        // write. An index that cannot be read and one without the record both give nullopt.
        const LibraryResult<QList<LibraryItem>> records = m_library->store().load();
        if (!records)
            return std::nullopt;
        for (const LibraryItem &record : records.value()) {
            if (record.id == item.id)
                return record;
        }
        return std::nullopt;
    }

    // Stores and waits for the answer.
    std::optional<LibraryItem> save(const QImage &image, const std::optional<CaptureApp> &app = std::nullopt,
        LibraryCaptureSource source = LibraryCaptureSource::area)
    {
        // Two optionals with different meanings: the outer one is filled once the library has
        // called back, the inner one holds the item if the capture was stored. The helper flattens
        // them, so its callers see nullopt for a refusal and for a missing answer alike.
        std::optional<std::optional<LibraryItem>> answer;
        // The date is fixed so the expected names can be worked out. timestamp() below uses the
        // same date, and the two must be changed together.
        m_library->saveNamed(image, source, app, QDateTime(QDate(2024, 11, 5), QTime(14, 3, 9)),
            [&answer](const CaptureLibrary::SavedCapture &saved) { answer = saved.item; });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000))
            return std::nullopt;
        return *answer;
    }

    // The date part of the names that save() produces, in the system's time zone as the library
    // writes it. Computing it here keeps the expected names right on machines in other zones.
    QString timestamp() const
    {
        return CaptureFileName::timestamp(QDateTime(QDate(2024, 11, 5), QTime(14, 3, 9)), QTimeZone::systemTimeZone());
    }

    // Presents a file and waits for the library's answer; none when it did not come.
    std::optional<bool> present(const QString &path)
    {
        // Stays empty if no answer came within ten seconds. Callers compare the result with true
        // or false, and an empty optional equals neither, so a missing answer is not taken for a
        // refusal.
        std::optional<bool> added;
        m_library->presentFile(path, LibraryCaptureSource::file, [&added](bool answer) { added = answer; });
        (void)QTest::qWaitFor([&added] { return added.has_value(); }, 10000);
        return added;
    }

    // The pixels the library answers for the item, however soon it answers.
    std::optional<QImage> pixelsNow(const LibraryItem &item)
    {
        // The outer optional tells whether the callback ran, the inner one whether there were
        // pixels. Since the wait checks the condition itself, it does not matter if the callback
        // ran inside currentPixels() or later through the event loop.
        std::optional<std::optional<QImage>> answer;
        m_library->currentPixels(item, [&answer](const std::optional<QImage> &pixels) { answer = pixels; });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000))
            return std::nullopt;
        return *answer;
    }

private Q_SLOTS:
    // QTest uses one object for all test functions and rows, so every list, flag and prepared
    // answer has to be reset here or it would leak into the next test. The order matters: the
    // folders come first, then the preferences file in them with its defaults, and the library
    // last, as it is built from both.
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_events.clear();
        m_mediaLibrary = nullptr;
        m_titleRequests = 0;
        m_titleLines.clear();
        m_pendingTitles.reset();
        m_encodings.clear();
        m_editors.clear();
        m_chosenDestination.clear();
        m_chosenImageDestination.reset();
        m_recognitionThreads.clear();
        m_searches.clear();
        m_presenters.clear();
        makeLibrary(root());
    }

    // The reverse of init(). Destroying an unfinished QPromise cancels its future, which may wake
    // whatever was attached to it, so the encodings go while the library still exists. The library
    // goes before the preferences it was given by reference, and the folders go once nothing uses
    // them.
    void cleanup()
    {
        m_editors.clear();
        m_encodings.clear(); // their continuations still have the library to go to
        m_library.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void storesWithTheDateNameAndOneNotification()
    {
        // The spy is created before the save, since it counts only what is emitted during its
        // life.
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        const QImage picture = PatternWindow::pattern(QSize(64, 48));
        const std::optional<LibraryItem> item = save(picture, CaptureApp(QStringLiteral("Editor")));
        QVERIFY(item);
        QCOMPARE(changes.size(), 1);
        // No title reading may be asked for here: automatic titles have not been turned on, and
        // the name is made of the date alone.
        QCOMPARE(m_titleRequests, 0);
        QCOMPARE(item->captureFileName->stem, QStringLiteral("Lumatrope ") + timestamp());
        QCOMPARE(item->pixelWidth, 64);
        QCOMPARE(*item->source, LibraryCaptureSource::area);
        // The picture is checked twice, in the file the record points to and through the library's
        // own reading, so a wrong path and a wrong read are told apart.
        QVERIFY(samePixels(QImage(m_library->store().filePath(*item)), picture));
        QCOMPARE(m_library->current(*item), item);
        QVERIFY(samePixels(storedImage(*m_library, *item), picture));
    }

    void namesFromTheWindowTitleWithoutReadingText()
    {
        // With automatic titles on, the third argument of CaptureApp, the window title, supplies
        // the name. "Budget Plan - Text Editor" from the program "Text Editor" becomes "Budget
        // Plan" followed by the time.
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)),
            CaptureApp(QStringLiteral("Text Editor"), std::nullopt, QStringLiteral("Budget Plan - Text Editor")));
        QVERIFY(item);
        QCOMPARE(m_titleRequests, 0);
        // One change more than for a capture that keeps its date name: the capture is stored under
        // a first name and then receives its title as a second write.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(item->captureFileName->stem, QStringLiteral("Budget Plan ") + timestamp());
        QCOMPARE(item->captureFileName->origin, CaptureFileName::Origin::automatic);
        // A stored file name is relative and includes a folder of its own, hence the slash in
        // front. The file on disk follows the title, not just the name shown.
        QVERIFY(item->fileName.endsWith(QStringLiteral("/Budget Plan ") + timestamp() + QStringLiteral(".png")));
    }

    // The owner may still be looked up when the picture is stored: the PNG is made and handed over
    // meanwhile, and the record waits for the owner, whose window title then names it.
    void thePictureIsEncodedWhileItsOwnerIsLookedUp()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        // Started but without a result, the promise is a lookup still under way. Its future is
        // what the library receives in place of a known owner.
        QPromise<std::optional<CaptureApp>> lookup;
        lookup.start();
        std::optional<QByteArray> png;
        std::optional<std::optional<LibraryItem>> answer;
        m_library->saveNamed(
            PatternWindow::pattern(QSize(8, 8)), LibraryCaptureSource::area, lookup.future(),
            QDateTime(QDate(2024, 11, 5), QTime(14, 3, 9)),
            [&answer](const CaptureLibrary::SavedCapture &saved) { answer = saved.item; },
            [&png](const QByteArray &encoded) { png = encoded; });
        // The bytes must arrive while the lookup is still open, which proves that encoding does
        // not wait for the owner. The save itself must not have answered at this point.
        QTRY_VERIFY_WITH_TIMEOUT(png.has_value(), 5000);
        QVERIFY(!png->isEmpty());
        QVERIFY(!answer);
        lookup.addResult(
            CaptureApp(QStringLiteral("Text Editor"), std::nullopt, QStringLiteral("Budget Plan - Text Editor")));
        // Finishing the lookup releases the record. The owner's window title is enough for a name,
        // so the count of text readings stays at zero further down.
        lookup.finish();
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 5000);
        QVERIFY(*answer);
        QCOMPARE((*answer)->app->name, QStringLiteral("Text Editor"));
        QCOMPARE((*answer)->captureFileName->stem, QStringLiteral("Budget Plan ") + timestamp());
        QCOMPARE(m_titleRequests, 0);
    }

    void namesFromTheRecognisedText()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        // No owner is given to save() here, so there is no window title to use, and the library
        // has to turn to the text in the picture, exactly once.
        m_titleLines = { QStringLiteral("Quarterly Report") };
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QVERIFY(item);
        QCOMPARE(m_titleRequests, 1);
        QCOMPARE(item->captureFileName->stem, QStringLiteral("Quarterly Report ") + timestamp());
    }

    void anItemTrashedWhileItIsNamedGivesNothing()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        // The open promise holds the library between storing and naming. The test uses that gap to
        // remove the record.
        m_pendingTitles = std::make_shared<QPromise<QStringList>>();
        m_pendingTitles->start();
        std::optional<std::optional<LibraryItem>> answer;
        m_library->saveNamed(PatternWindow::pattern(QSize(8, 8)), LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime(),
            [&answer](const CaptureLibrary::SavedCapture &saved) { answer = saved.item; });
        QVERIFY(!answer.has_value());
        // Stored on the writer thread, then named once the title lines arrive.
        QTRY_COMPARE(m_titleRequests, 1);
        // The library holds a single record at this point, so the first one is the capture just
        // stored. It is read from disk because the save has not answered with an item yet.
        const LibraryItem stored = m_library->store().load().value().first();
        // A second store on the same folder removes the record without the library's knowledge, as
        // another process could. The naming that follows then finds nothing to name.
        LibraryHistoryStore store(root());
        QVERIFY(store.removeItem(stored.id).ok());
        m_pendingTitles->addResult(QStringList { QStringLiteral("Some Title") });
        m_pendingTitles->finish();
        QTRY_VERIFY(answer.has_value());
        // The answer has come, but with no item in it. The callback must run in this case too, or
        // whoever waits for the capture would wait forever.
        QVERIFY(!answer->has_value());
    }

    void aCaptureWhoseFileChangedWhileNamedAnswersItsRecord()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        m_pendingTitles = std::make_shared<QPromise<QStringList>>();
        m_pendingTitles->start();
        std::optional<std::optional<LibraryItem>> answer;
        m_library->saveNamed(PatternWindow::pattern(QSize(8, 8)), LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime(),
            [&answer](const CaptureLibrary::SavedCapture &saved) { answer = saved.item; });
        QTRY_COMPARE(m_titleRequests, 1);
        // An edit lands while the title is read: the naming is refused, the capture stays.
        const LibraryItem stored = m_library->store().load().value().first();
        const QImage edited = PatternWindow::pattern(QSize(6, 6));
        // The `true` has the edit written at once instead of waiting for a background encoding,
        // which in these tests would stay open until answered.
        m_library->replaceImage(stored.id, edited, true, std::nullopt);
        // An edit gives the record a new file name. Naming compares against the file it started
        // from, so this is the sign that the edit has landed and that the title now arriving is
        // out of date.
        QTRY_VERIFY(m_library->current(stored)->fileName != stored.fileName);
        const LibraryItem replaced = *m_library->current(stored);
        m_pendingTitles->addResult(QStringList { QStringLiteral("Some Title") });
        m_pendingTitles->finish();
        QTRY_VERIFY(answer.has_value());
        QVERIFY(answer->has_value());
        // The title "Some Title" must not show up: the answer equals the record as the edit left
        // it, name and file included. The two stars unwrap the outer optional (answered) and the
        // inner one (an item).
        QCOMPARE(**answer, replaced);
    }

    void aStoreFailureIsReportedAndAnswersNothing()
    {
        // A file where the library folder should be.
        m_library.reset();
        QVERIFY(QDir(root()).removeRecursively());
        QFile blocker(root());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        makeLibrary(root());
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        QVERIFY(!save(PatternWindow::pattern(QSize(8, 8))));
        QCOMPARE(changes.size(), 0);
        // One alert in all. As m_events has not been cleared since the library was made anew, this
        // also shows that starting on a blocked folder raises no alert by itself.
        QCOMPARE(m_events.size(), 1);
        QVERIFY2(
            m_events.first().startsWith(QStringLiteral("alert Lumatrope could not save this capture to the library.")),
            qPrintable(m_events.first()));
    }

    void presentingFiles_data()
    {
        // Empty `contents` tell the test to write a real JPEG of 20 by 10. The other rows write
        // their bytes as they are; the GIF and the movie need no readable frames to be taken in.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("event");
        QTest::newRow("a picture is stored as a new capture")
            << "shot.jpg" << QByteArray() << true << "editor 20x10 file";
        QTest::newRow("a GIF is copied") << "loop.gif" << QByteArray("GIF89a") << true << "media gif";
        QTest::newRow("a movie in capitals is copied") << "take.MP4" << QByteArray("movie") << true << "media movie";
        QTest::newRow("anything else is refused")
            << "notes.txt" << QByteArray("text") << false
            << "alert Lumatrope could not add this file to the library.\n\n“notes.txt” is not a picture, GIF or "
               "movie. Lumatrope adds pictures (such as PNG and JPEG), GIFs and movies (MP4, MOV and M4V).";
    }

    void presentingFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(bool, added);
        QFETCH(QString, event);
        const QString path = m_isolated->tempDir() + QLatin1Char('/') + fileName;
        QDir().mkpath(m_isolated->tempDir());
        if (contents.isEmpty()) {
            QVERIFY(PatternWindow::pattern(QSize(20, 10)).save(path, "JPEG"));
        } else {
            // The file is closed when this block ends, so the bytes are on disk before the library
            // is asked to read them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QCOMPARE(present(path), added);
        // Compares the whole list, so a second alert or window would fail as well. The wait is
        // needed because the event may come after the answer.
        QTRY_COMPARE(m_events, QStringList { event });
        QCOMPARE(m_library->store().load().value().size(), added ? 1 : 0);
    }

    // A file opened or handed over keeps its own name in the library, whatever the naming setting.
    void aFileKeepsItsOwnName_data()
    {
        // The stem is everything before the last dot, so "my loop.v2.gif" keeps "my loop.v2".
        // Cutting at the first dot would pass the other two rows and fail this one.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("stem");
        QTest::newRow("a picture") << "my invoice.png"
                                   << "my invoice";
        QTest::newRow("a GIF") << "my loop.v2.gif"
                               << "my loop.v2";
        QTest::newRow("a movie") << "Team call.mp4"
                                 << "Team call";
    }
    void aFileKeepsItsOwnName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, stem);
        // Turned on to show that it has no effect here: the file's own name wins over a title made
        // from its content.
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        QDir().mkpath(m_isolated->tempDir());
        const QString path = m_isolated->tempDir() + QLatin1Char('/') + fileName;
        if (fileName.endsWith(QLatin1String(".png"))) {
            QVERIFY(PatternWindow::pattern(QSize(20, 10)).save(path, "PNG"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileName.endsWith(QLatin1String(".gif")) ? gifOnScreen(QSize(20, 10)) : QByteArray("movie"));
        }
        QCOMPARE(present(path), true);
        QTRY_COMPARE(m_library->store().load().value().size(), 1);
        const LibraryItem item = m_library->store().load().value().first();
        // The origin is `manual`, as if the user had typed the name. That sets it apart from an
        // automatic title, which is dropped from export names after an edit.
        QCOMPARE(item.captureFileName, std::optional(CaptureFileName(stem, CaptureFileName::Origin::manual)));
        QCOMPARE(QFileInfo(item.fileName).completeBaseName(), stem);
        QCOMPARE(LibraryItems::title(item), stem);
    }

    // A picture whose header asks more of the memory than the bound admits is refused before anything
    // is decoded or stored, and the alert says so.
    void picturesThatAskTooMuchAreRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        // The size written into the header. The file itself is 35 bytes in both rows, so its
        // length gives no hint: 11000 by 11000 declares 121 million pixels and 8000 by 8000
        // declares 64 million.
        QTest::addColumn<QSize>("declared");
        QTest::newRow("a GIF of 11000 by 11000") << "bomb.gif" << QSize(11000, 11000);
        QTest::newRow("a GIF of 8000 by 8000") << "large.gif" << QSize(8000, 8000);
    }
    void picturesThatAskTooMuchAreRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(QSize, declared);
        QDir().mkpath(m_isolated->tempDir());
        const QString path = m_isolated->tempDir() + QLatin1Char('/') + fileName;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gifOnScreen(declared));
        // Closed by hand because `file` lives until the end of the function; otherwise the bytes
        // could still sit in its buffer when the library reads the header.
        file.close();
        QCOMPARE(present(path), false);
        // Checked without another wait, so the alert has to be there by the time present() returns
        // with the refusal.
        QCOMPARE(m_events.size(), 1);
        const QString expected
            = QStringLiteral("alert Lumatrope could not add this file to the library.\n\n“%1” cannot "
                             "be opened. The picture declares %2 × %3 pixels, more than Lumatrope opens")
                  .arg(fileName)
                  .arg(declared.width())
                  .arg(declared.height());
        // Compares the beginning only, since the message goes on after these words.
        QVERIFY2(m_events.first().startsWith(expected), qPrintable(m_events.first()));
        QCOMPARE(m_library->store().load().value().size(), 0);
    }

    // A refused file's alert says what is wrong with it; nothing is stored, nothing waits on a pipe.
    void refusedFilesSayWhy_data()
    {
        // Every row uses the same name, file.png, so the extension promises a picture each time
        // and the reason must come from looking at what is really there.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text named as a picture")
            << "text"
            << "“file.png” is not a picture Lumatrope can read, although its name says so.";
        QTest::newRow("empty") << "empty"
                               << "“file.png” is empty: it holds no picture or movie.";
        QTest::newRow("folder") << "folder"
                                << "“file.png” is a folder.";
        QTest::newRow("pipe") << "pipe"
                              << "“file.png” is not a file but a pipe, socket or device.";
        QTest::newRow("missing") << "missing"
                                 << "“file.png” is not there any more.";
    }

    void refusedFilesSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QDir().mkpath(m_isolated->tempDir());
        const QString path = m_isolated->tempDir() + QStringLiteral("/file.png");
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"pipe") {
            // Opening a pipe for reading blocks until someone writes to it, and nobody does here.
            // The library must recognise the pipe without such an open, or the test would hang
            // instead of getting its refusal.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind != u"missing") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // "missing" creates nothing at all, and "empty" creates a file by opening it and
            // writing no bytes.
            file.write(kind == u"text" ? QByteArray("Dear diary") : QByteArray());
        }
        QCOMPARE(present(path), false);
        QCOMPARE(m_events.size(), 1);
        const QString expected = QStringLiteral("alert Lumatrope could not add this file to the library.\n\n") + reason;
        QVERIFY2(m_events.first().startsWith(expected), qPrintable(m_events.first()));
        QCOMPARE(m_library->store().load().value().size(), 0);
    }

    void clipboardImageOrNotice()
    {
        QGuiApplication::clipboard()->clear();
        m_library->openClipboard();
        // Read without a wait: for an empty clipboard the notice comes during the call itself.
        QCOMPARE(m_events,
            QStringList { QStringLiteral("notice Nothing to open|The clipboard has no image or movie.|doc") });
        m_events.clear();
        // Allocated without an owner because the clipboard takes ownership in setMimeData(). It
        // must not be deleted here or put on the stack.
        auto *data = new QMimeData;
        data->setImageData(PatternWindow::pattern(QSize(12, 6)));
        // The clipboard offers a picture and a file address at once. The picture has to win; had
        // the library followed the address, it would have found no file there.
        data->setUrls({ QUrl::fromLocalFile(QStringLiteral("/nonexistent.gif")) });
        QGuiApplication::clipboard()->setMimeData(data);
        m_library->openClipboard();
        QTRY_COMPARE(m_events, QStringList { QStringLiteral("editor 12x6 clipboard") });
    }

    // A picture from another program is decoded within the bounds of our reader: a GIF whose header
    // declares a logical screen of 11000 by 11000 pixels is not decoded at all.
    void clipboardPictureIsBounded_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("event");
        // The two rows differ in the declared screen alone, as both GIFs hold the same 1 by 1
        // frame. The small one shows that the bounds do not shut out ordinary pictures.
        QTest::newRow("small") << QSize(20, 10) << QStringLiteral("editor 20x10 clipboard");
        QTest::newRow("11000 by 11000") << QSize(
            11000, 11000) << QStringLiteral("notice Nothing to open|The clipboard has no image or movie.|doc");
    }
    void clipboardPictureIsBounded()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, event);
        // The clipboard becomes the owner of the object. Its image type would decode without a
        // limit, so a library that asked for that type would bypass its own reader.
        QGuiApplication::clipboard()->setMimeData(
            new ForeignPictureData(QStringLiteral("image/gif"), gifOnScreen(screen)));
        m_library->openClipboard();
        QTRY_COMPARE(m_events, QStringList { event });
    }

    void humanNames()
    {
        const QDateTime date(QDate(2023, 1, 2), QTime(3, 4, 5));
        // Without an item, the date passed in gives the name.
        QCOMPARE(m_library->name(std::nullopt, date).stem,
            QStringLiteral("Lumatrope ") + CaptureFileName::timestamp(date, QTimeZone::systemTimeZone()));
        // An item without a name of its own, created in 2020, while the date passed along is from
        // 2023. The expected name uses 2020, so the item's creation time comes before the
        // argument, and the file name "b.png" plays no part.
        LibraryItem loose(QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("A/b.png"),
            QDateTime(QDate(2020, 6, 7), QTime(8, 9, 10)));
        QCOMPARE(m_library->name(loose, date).stem,
            QStringLiteral("Lumatrope ") + CaptureFileName::timestamp(loose.createdAt, QTimeZone::systemTimeZone()));
    }

    void exportsGetFreeNames()
    {
        const QString folder = m_isolated->root() + QStringLiteral("/Exports");
        QVERIFY(QDir().mkpath(folder));
        m_preferences->set(QStringLiteral("exportDirectory"), folder);
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(30, 20)));
        QVERIFY(item);
        const QString stem = item->captureFileName->stem;
        QStringList written;
        // The same picture and item are exported three times. The numbers start at 2 with a space
        // in front, and an equal content does not make the library reuse the earlier file.
        for (int i = 0; i < 3; ++i) {
            const std::optional<QString> path
                = exportImageAndWait(*m_library, PatternWindow::pattern(QSize(30, 20)), item->createdAt, item);
            QVERIFY(path);
            written << QFileInfo(*path).fileName();
        }
        QCOMPARE(written,
            (QStringList {
                stem + QStringLiteral(".png"), stem + QStringLiteral(" 2.png"), stem + QStringLiteral(" 3.png") }));
        QVERIFY(samePixels(QImage(folder + QLatin1Char('/') + written.first()), PatternWindow::pattern(QSize(30, 20))));

        // The setting is read at each export, so the change takes effect on the same library. Its
        // value is "jpeg", but the file ends in ".jpg".
        m_preferences->set(QStringLiteral("screenshotFormat"), QStringLiteral("jpeg"));
        QVERIFY(exportImageAndWait(*m_library, PatternWindow::pattern(QSize(30, 20)), item->createdAt, item)
                    ->endsWith(QStringLiteral(".jpg")));
        QVERIFY(m_events.isEmpty());
    }

    void exportFolderDefaultsToScreenshotsInPicturesAndAChosenOneIsNeverCreated()
    {
        m_preferences->set(QStringLiteral("exportDirectory"), QString());
        const QString screenshots
            = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Screenshots");
        // The standard folder is made when a fresh account lacks it (only the chosen folder never is).
        QVERIFY(screenshots.startsWith(m_isolated->root()));
        QDir(screenshots).removeRecursively();
        QCOMPARE(m_library->exportDirectory(), screenshots);
        QVERIFY(QFileInfo(screenshots).isDir());
        // A chosen folder that does not exist, perhaps on a drive not connected, is an error to
        // report. Creating it would put files in a place the user does not expect, so its absence
        // is checked at the end.
        m_preferences->set(QStringLiteral("exportDirectory"), m_isolated->root() + QStringLiteral("/Gone"));
        QVERIFY(!exportImageAndWait(
            *m_library, PatternWindow::pattern(QSize(4, 4)), QDateTime::currentDateTime(), std::nullopt));
        QCOMPARE(m_events.size(), 1);
        QVERIFY2(m_events.first().startsWith(QStringLiteral("alert Lumatrope could not save to Gone.\n\n")),
            qPrintable(m_events.first()));
        QVERIFY(!QFileInfo::exists(m_isolated->root() + QStringLiteral("/Gone")));
    }

    void copyPutsTheImageOnTheClipboard()
    {
        const QImage picture = PatternWindow::pattern(QSize(16, 9));
        m_library->copyImage(picture);
        QVERIFY(samePixels(QGuiApplication::clipboard()->image(), picture));
    }

    void recognisedTextIsStoredForTheSameFileOnly()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QVERIFY(item);
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        // The file name in the item states which version of the picture the text was read from.
        // With another name the text no longer matches the stored file and must not be kept.
        LibraryItem stale = *item;
        stale.fileName = QStringLiteral("OTHER/x.png");
        bool written = false;
        m_library->storeOCRText(QStringLiteral("nope"), stale, [&written] { written = true; });
        // The callback runs for a refused text too, so it cannot tell the two cases apart. The
        // count of change signals does that: zero here, one after the call whose file name
        // matches.
        QTRY_VERIFY(written);
        QCOMPARE(changes.size(), 0);
        written = false;
        m_library->storeOCRText(QString(), *item, [&written] { written = true; });
        QTRY_VERIFY(written);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m_library->current(*item)->ocrText, QString());
    }
    void oneEditorPerItem()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        // Counts changes to the set of open editors. Opening the item's editor gives 1, asking for
        // it again adds none, the two loose pictures bring it to 3 and closing the first one makes
        // it 4.
        QSignalSpy editors(m_library.get(), &CaptureLibrary::FramewrightCaptureEditorsDidChange);
        m_library->openEditor(PatternWindow::pattern(QSize(8, 8)), item);
        m_library->openEditor(PatternWindow::pattern(QSize(8, 8)), item);
        QCOMPARE(m_editors.size(), 1);
        QCOMPARE(m_editors.first()->broughtForward, 1);
        QCOMPARE(editors.size(), 1);
        QVERIFY(m_library->isEditing(item->id));
        // An image outside the library always gets a window of its own.
        m_library->openEditor(PatternWindow::pattern(QSize(8, 8)), std::nullopt);
        m_library->openEditor(PatternWindow::pattern(QSize(8, 8)), std::nullopt);
        QCOMPARE(m_editors.size(), 3);
        // Plays the window being closed. The library drops its editor during this call; the
        // reference in m_editors keeps the object alive until the hook has returned.
        m_editors.first()->hooks.onClose(m_editors.first().get());
        QVERIFY(!m_library->isEditing(item->id));
        QCOMPARE(editors.size(), 4);
    }

    // A finished take moves into the library on the writer; this thread only hears the answer and
    // the change. A take the library refuses is where it was.
    void aTakeMovesInOnTheWriter()
    {
        QDir().mkpath(m_isolated->tempDir());
        const QString take = m_isolated->tempDir() + QStringLiteral("/take.mp4");
        QFile file(take);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("recorded frames");
        file.close();
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        // Starts an empty record of library writes made on the main thread. The check for an empty
        // list further down then proves that the move was left to the writer.
        MainThreadLibraryChanges::clear();
        // The outer optional says whether an answer came, and the result inside says whether the
        // take was accepted. That is why the checks below look at `added` and then at `*added`.
        std::optional<LibraryResult<LibraryItem>> added;
        m_library->addMediaFileInBackground(take, LibraryCaptureSource::recording, std::nullopt,
            QDateTime::currentDateTime(), [&added](const LibraryResult<LibraryItem> &result) { added = result; });
        // Nothing may be answered inside the call itself, so callers can rely on their code after
        // the call running before the callback.
        QVERIFY(!added);
        QTRY_VERIFY(added);
        QVERIFY(*added);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(MainThreadLibraryChanges::noted(), QStringList());
        // The take is moved, not copied: once it is in the library, the original path is empty and
        // the bytes are found under the stored path.
        QVERIFY(!QFile::exists(take));
        QFile stored(m_library->filePath(added->value()));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("recorded frames"));

        const QString refused = m_isolated->tempDir() + QStringLiteral("/take.txt");
        QFile text(refused);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();
        // Without this reset the wait below would see the first answer and end before the second
        // one had arrived.
        added.reset();
        m_library->addMediaFileInBackground(refused, LibraryCaptureSource::recording, std::nullopt,
            QDateTime::currentDateTime(), [&added](const LibraryResult<LibraryItem> &result) { added = result; });
        QTRY_VERIFY(added);
        QVERIFY(!*added);
        // A refused recording may be the user's only copy, so it must still be there. The change
        // count also stays at 1 from the first take.
        QVERIFY(QFile::exists(refused));
        QCOMPARE(changes.size(), 1);
    }

    // Pictures open in the editor; movies and GIFs in the media viewer, also when the editor itself is
    // asked for them: its saves would replace the recording with a picture.
    void opensEachKindInItsWindow_data()
    {
        // An empty file name makes the test use a saved picture; any other creates a media file of
        // that name. `throughEditor` picks the call, and the expected window is the same for both
        // calls of a kind.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("throughEditor");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("editors");
        QTest::newRow("picture, open") << QString() << false << "editor 8x8 area" << 1;
        QTest::newRow("picture, editor") << QString() << true << "editor 8x8 area" << 1;
        QTest::newRow("movie, open") << "take.mp4" << false << "media movie" << 0;
        QTest::newRow("movie, editor") << "take.mp4" << true << "media movie" << 0;
        QTest::newRow("GIF, open") << "loop.gif" << false << "media gif" << 0;
        QTest::newRow("GIF, editor") << "loop.gif" << true << "media gif" << 0;
    }
    void opensEachKindInItsWindow()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, throughEditor);
        QFETCH(QString, event);
        QFETCH(int, editors);
        std::optional<LibraryItem> item;
        if (fileName.isEmpty()) {
            item = save(PatternWindow::pattern(QSize(8, 8)));
        } else {
            const QString path = m_isolated->tempDir() + QLatin1Char('/') + fileName;
            QDir().mkpath(m_isolated->tempDir());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("recording");
            file.close();
            item = m_library
                       ->addMediaFile(path, LibraryCaptureSource::recording, std::nullopt, QDateTime::currentDateTime())
                       .value();
        }
        QVERIFY(item);
        m_events.clear();
        if (throughEditor)
            m_library->openEditor(PatternWindow::pattern(QSize(8, 8)), item);
        else
            m_library->open(*item);
        // A picture opens once it is read, away from this thread.
        QTRY_COMPARE(m_events, QStringList { event });
        QCOMPARE(m_editors.size(), editors);
        // A media viewer does not count as editing, so the item must not be marked as having an
        // editor.
        QCOMPARE(m_library->isEditing(item->id), editors > 0);
    }

    // The viewer and the library window are made after the library: the viewer is handed the library
    // that plays, and the window is asked for by a signal, once per request.
    void asksForItsViewerAndWindow()
    {
        const QString path = m_isolated->tempDir() + QStringLiteral("/take.mp4");
        QDir().mkpath(m_isolated->tempDir());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("recording");
        file.close();
        const std::optional<LibraryItem> item
            = m_library->addMediaFile(path, LibraryCaptureSource::recording, std::nullopt, QDateTime::currentDateTime())
                  .value();
        QVERIFY(item);
        m_library->openMediaPreview(*item);
        // The cast gives both sides the same pointer type for QCOMPARE. The controller handed to
        // the viewer is this very library, not another object.
        QCOMPARE(m_mediaLibrary, static_cast<LibraryController *>(m_library.get()));

        QSignalSpy wanted(m_library.get(), &CaptureLibrary::libraryWindowWanted);
        m_library->showHistory();
        QCOMPARE(wanted.size(), 1);
        m_library->showHistory();
        // Two requests give two signals, even if the first window is still open. Deciding whether
        // to make a window or raise the present one is left to the receiver.
        QCOMPARE(wanted.size(), 2);
    }

    // However an editor came to hold a movie or a GIF, none of its saves reaches the recording: the
    // record and its file stay as they were, and the user is told the edits were not saved.
    void aPictureIsNeverSavedOverARecording_data()
    {
        QTest::addColumn<QString>("fileName");
        // Selects the way of saving: 0 is an edit written at once, 1 an edit that goes through
        // background encoding, 2 the discarding of edits, which restores the first picture and its
        // text.
        QTest::addColumn<int>("save");
        QTest::newRow("movie, edits now") << "take.mp4" << 0;
        QTest::newRow("movie, autosave") << "take.mp4" << 1;
        QTest::newRow("movie, original back") << "take.mp4" << 2;
        QTest::newRow("GIF, edits now") << "loop.gif" << 0;
        QTest::newRow("GIF, autosave") << "loop.gif" << 1;
    }
    void aPictureIsNeverSavedOverARecording()
    {
        QFETCH(QString, fileName);
        QFETCH(int, save);
        const QString path = m_isolated->tempDir() + QLatin1Char('/') + fileName;
        QDir().mkpath(m_isolated->tempDir());
        QFile source(path);
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("recorded frames");
        source.close();
        const LibraryItem recording
            = m_library->addMediaFile(path, LibraryCaptureSource::recording, std::nullopt, QDateTime::currentDateTime())
                  .value();
        // The whole record is kept for comparison, so a change to any of its compared fields shows
        // up, not just a replaced file.
        const std::optional<LibraryItem> before = m_library->current(recording);
        QVERIFY(before);
        QSignalSpy images(m_library.get(), &CaptureLibrary::FramewrightLibraryImageDidChange);
        m_events.clear();

        const auto saver = m_library->editsSaver(recording);
        const QImage picture = PatternWindow::pattern(QSize(10, 8));
        if (save == 0)
            saver(EditorEdits { picture, true });
        else if (save == 1)
            saver(EditorEdits { picture, false });
        else
            saver(EditorOriginal { picture, QStringLiteral("words") });
        // Encodings that were asked for are answered, so a refusal that comes after encoding is
        // reached as well. If none was asked for, the loop does nothing. std::as_const keeps the
        // range loop from detaching the shared list.
        for (const auto &[image, promise] : std::as_const(m_encodings)) {
            promise->addResult(ImageEncoder::data(image, ImageFormat::png, 1));
            promise->finish();
        }
        const QString refusal = QStringLiteral(
            "alert Lumatrope could not save your edits.\n\nA recording is never replaced by a picture.");
        QTRY_COMPARE(m_events, QStringList { refusal });
        QCOMPARE(m_library->current(recording), before);
        QFile stored(m_library->filePath(recording));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("recorded frames"));
        QVERIFY(images.isEmpty());
        // The picture must not end up as a new record beside the recording either.
        QCOMPARE(m_library->store().load().value().size(), 1);
    }

    void aSearchGoesThroughAnOpenEditorWithItsEdits()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QVERIFY(item);
        // Without an editor the stored picture is searched, from the window that asked.
        QWidget libraryWindow;
        QVERIFY(m_library->searchScreenshot(*item, {}, &libraryWindow));
        // Waits here because the stored file has to be read first. With an open editor, further
        // down, the search has started by the time the call returns, as the pixels are already in
        // memory.
        QTRY_COMPARE(m_searches.size(), 1);
        QCOMPARE(m_searches.last(), std::make_pair(QSize(8, 8), item->id));
        QCOMPARE(m_presenters.last(), &libraryWindow);
        // With one, the picture as edited (cropped here) under the capture's own source, from the
        // editor's window.
        m_library->openEditor(PatternWindow::pattern(QSize(5, 3)), item);
        QVERIFY(m_library->searchScreenshot(*item, {}, &libraryWindow));
        QCOMPARE(m_searches.size(), 2);
        QCOMPARE(m_searches.last(), std::make_pair(QSize(5, 3), item->id));
        // The window passed in was the library's, but the search belongs to the editor that holds
        // the edits, so its results appear over that window.
        QCOMPARE(m_presenters.last(), &m_editors.last()->window);
        // A picture with no record searches under one source of its own each time.
        m_library->openEditor(PatternWindow::pattern(QSize(4, 4)), std::nullopt);
        QVERIFY(m_editors.last()->searchScreenshot({}));
        QVERIFY(m_editors.last()->searchScreenshot({}));
        QCOMPARE(m_searches.size(), 4);
        // The source of a loose picture is an id made for its editor: not null, different from the
        // stored item's, and the same for both searches, so the second can be linked to the first.
        QVERIFY(!m_searches.at(2).second.isNull());
        QVERIFY(m_searches.at(2).second != item->id);
        QCOMPARE(m_searches.at(3).second, m_searches.at(2).second);
    }

    void theNewestEditWins()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        QSignalSpy images(m_library.get(), &CaptureLibrary::FramewrightLibraryImageDidChange);
        const auto saver = m_library->editsSaver(item);
        // The `false` sends each edit to background encoding. All three are requested before one
        // has been answered, so the library must remember which is the newest.
        for (int width : { 10, 11, 12 })
            saver(EditorEdits { PatternWindow::pattern(QSize(width, 8)), false });
        QCOMPARE(m_encodings.size(), 3);
        QCOMPARE(pixelsNow(*item)->width(), 12); // the pending pixels, before any write
        // The encodings answer out of order; only the newest is written.
        for (int i : { 2, 0, 1 }) {
            const auto &[image, promise] = m_encodings.at(i);
            promise->addResult(ImageEncoder::data(image, ImageFormat::png, 1));
            promise->finish();
        }
        QTRY_COMPARE(images.size(), 1);
        // Gives the two outdated answers time to do harm. The counts are then checked again,
        // because QTRY_COMPARE stopped at the first change and would miss a later one.
        QTest::qWait(50);
        QCOMPARE(images.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m_library->current(*item)->pixelWidth, 12);
        // The signal carries the record as it is after the write, so receivers need not look the
        // item up again.
        QCOMPARE(images.first().first().value<LibraryImageChange>().item.pixelWidth, 12);
        QCOMPARE(pixelsNow(*item)->width(), 12); // now the stored file
    }

    void anImmediateSaveSupersedesPendingOnes()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        const auto saver = m_library->editsSaver(item);
        MainThreadLibraryChanges::clear();
        saver(EditorEdits { PatternWindow::pattern(QSize(10, 8)), false });
        saver(EditorEdits { PatternWindow::pattern(QSize(20, 8)), true });
        // The save at once ends the wait for the first edit, although that encoding is still open
        // in m_encodings.
        QVERIFY(!m_library->hasPendingSave(item->id));
        // The pixels are those of the newest edit from this moment on, whether or not the writer
        // has stored them yet.
        QCOMPARE(pixelsNow(*item)->width(), 20);
        QTRY_COMPARE(m_library->current(*item)->pixelWidth, 20);
        QCOMPARE(MainThreadLibraryChanges::noted(), QStringList());
        // The answer for the first edit, width 10, arrives after width 20 has been stored. Writing
        // it now would bring back an older picture.
        m_encodings.first().second->addResult(ImageEncoder::data(m_encodings.first().first, ImageFormat::png, 1));
        m_encodings.first().second->finish();
        QTest::qWait(50);
        QCOMPARE(m_library->current(*item)->pixelWidth, 20);
        // Discarding the edits brings back the pixels and the text.
        saver(EditorOriginal { PatternWindow::pattern(QSize(8, 8)), QStringLiteral("words") });
        // Discarding edits goes through background encoding too. Its request is the latest in the
        // list, and the record changes after this answer.
        m_encodings.last().second->addResult(ImageEncoder::data(m_encodings.last().first, ImageFormat::png, 1));
        m_encodings.last().second->finish();
        QTRY_COMPARE(m_library->current(*item)->pixelWidth, 8);
        QCOMPARE(m_library->current(*item)->ocrText, QStringLiteral("words"));
    }

    void theEndOfTheProgramWritesEditsStillBeingEncoded()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        const auto saver = m_library->editsSaver(item);
        saver(EditorEdits { PatternWindow::pattern(QSize(10, 8)), false });
        saver(EditorEdits { PatternWindow::pattern(QSize(11, 8)), false });
        QCOMPARE(m_encodings.size(), 2);
        // The spy sees the announcement that writing is about to take time, expected once per call
        // and not once per edit.
        QSignalSpy finishing(m_library.get(), &CaptureLibrary::finishingWrites);
        // The encoders never answer: the event loop that would take their answers has ended.
        m_library->finishPendingWrites(QDeadlineTimer(std::chrono::seconds(5)));
        QCOMPARE(finishing.size(), 1);
        // Of the two open edits, the newer one (width 11) is written. written() reads the index
        // from disk, as no event loop has run since to bring the library's own signals.
        QCOMPARE(written(*item)->pixelWidth, 11);
        QVERIFY(!m_library->hasPendingSave(item->id));
        const QImage stored(m_library->store().filePath(*written(*item)));
        QVERIFY(samePixels(stored, PatternWindow::pattern(QSize(11, 8))));
        // An answer that comes after all writes nothing over it.
        for (const auto &[image, promise] : m_encodings) {
            promise->addResult(ImageEncoder::data(image, ImageFormat::png, 1));
            promise->finish();
        }
        // Runs whatever the late answers have queued, so that a wrong write would have happened
        // before the next check.
        QCoreApplication::processEvents();
        QCOMPARE(written(*item)->pixelWidth, 11);
    }

    void theEndOfTheProgramHasOpenEditorsSaveAtOnce()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        m_library->openEditor(PatternWindow::pattern(QSize(8, 8)), item);
        QCOMPARE(m_editors.size(), 1);
        m_editors.first()->unsaved = PatternWindow::pattern(QSize(13, 8));
        // The library asks its open editors for unsaved edits first; the editor hands its picture
        // to the save hook, which has it stored before this call returns or the deadline passes.
        m_library->finishPendingWrites(QDeadlineTimer(std::chrono::seconds(5)));
        QVERIFY(m_editors.first()->unsaved.isNull());
        QCOMPARE(written(*item)->pixelWidth, 13);
        QVERIFY(m_encodings.isEmpty()); // written at once, not in the background
    }

    void theEndOfTheProgramWaitsForTheWriter()
    {
        QList<CaptureLibrary::SavedCapture> saved;
        m_library->saveNamed(PatternWindow::pattern(QSize(8, 8)), LibraryCaptureSource::area, std::nullopt,
            QDateTime::currentDateTime(),
            [&saved](const CaptureLibrary::SavedCapture &capture) { saved.append(capture); });
        // No event loop turns between the save and this call, so the record can reach the disk
        // only if finishPendingWrites() itself waits for the writer.
        m_library->finishPendingWrites(QDeadlineTimer(std::chrono::seconds(5)));
        // Stored before the event loop turned: what answers on it is not needed for the record.
        QVERIFY(saved.isEmpty());
        QCOMPARE(m_library->store().load().value().size(), 1);
    }

    void theFirstSaveOfALooseImageAddsAnItem()
    {
        // A saver made without an item remembers the record its first save creates. Its later
        // calls then go to that record, so an editor keeps a single saver for as long as it is
        // open.
        const auto saver = m_library->editsSaver(std::nullopt);
        MainThreadLibraryChanges::clear();
        // The three saves follow each other without the event loop turning, so the second and
        // third arrive before the answer to the first could be delivered.
        saver(EditorEdits { PatternWindow::pattern(QSize(8, 8)), true });
        // Saves that come while the item is added replace its picture, the newest last; none adds
        // a second item.
        saver(EditorEdits { PatternWindow::pattern(QSize(9, 8)), true });
        saver(EditorEdits { PatternWindow::pattern(QSize(10, 8)), true });
        QTRY_COMPARE(m_library->store().load().value().size(), 1);
        QCOMPARE(m_library->store().load().value().first().source, LibraryCaptureSource::file);
        QTRY_COMPARE(m_library->store().load().value().first().pixelWidth, 10);
        // The same saver once more, now that the item exists and nothing is waiting. It still has
        // to replace the picture and not add one.
        saver(EditorEdits { PatternWindow::pattern(QSize(11, 8)), true });
        QTRY_COMPARE(m_library->store().load().value().first().pixelWidth, 11);
        QCOMPARE(m_library->store().load().value().size(), 1);
        QCOMPARE(MainThreadLibraryChanges::noted(), QStringList());
    }

    void editedAutomaticNamesLoseTheirTitle()
    {
        m_preferences->set(QString(CaptureFileName::automaticTitlesKey), true);
        m_titleLines = { QStringLiteral("Quarterly Report") };
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QCOMPARE(m_library->exportName(item, QStringLiteral("png"), false),
            QStringLiteral("Quarterly Report ") + timestamp() + QStringLiteral(".png"));
        // The last argument says that the picture was edited. A title taken from its content may
        // no longer fit, so the export falls back to "Lumatrope" with the time; the same call with
        // `false` keeps "Quarterly Report".
        QCOMPARE(m_library->exportName(item, QStringLiteral("png"), true),
            QStringLiteral("Lumatrope ") + timestamp() + QStringLiteral(".png"));
    }

    void textIsRefusedWhileAnEditIsPending()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        // The encoding for this edit is never answered, so the edit is still pending at every
        // check below.
        m_library->replaceImage(item->id, PatternWindow::pattern(QSize(9, 9)), false, std::nullopt);
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        m_library->storeOCRText(QStringLiteral("old"), *item);
        // The batch form maps each item's id to the file name the text was read from and the text
        // itself. The file name still matches the stored file here, so it is the pending edit that
        // must cause the refusal.
        m_library->storeOCRTexts({ { item->id, { item->fileName, QStringLiteral("old") } } });
        QCOMPARE(changes.size(), 0);
        QVERIFY(!m_library->current(*item)->ocrText);
    }

    void aBatchWithSomeStaleTextsChangesOnce()
    {
        const std::optional<LibraryItem> first = save(PatternWindow::pattern(QSize(8, 8)));
        // Two captures with equal pixels still become two records with ids of their own.
        const std::optional<LibraryItem> second = save(PatternWindow::pattern(QSize(8, 8)));
        QSignalSpy changes(m_library.get(), &CaptureLibrary::FramewrightLibraryDidChange);
        MainThreadLibraryChanges::clear();
        m_library->storeOCRTexts({ { first->id, { first->fileName, QStringLiteral("one") } },
            { second->id, { QStringLiteral("OLD/x.png"), QStringLiteral("two") } } });
        // Answered at once, written on the writer.
        QCOMPARE(m_library->current(*first)->ocrText, QStringLiteral("one"));
        QVERIFY(!m_library->current(*second)->ocrText);
        // One signal for the whole batch. The stale entry is skipped and must not keep the valid
        // one from being stored.
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(MainThreadLibraryChanges::noted(), QStringList());
        // A new store reads the index from disk, so what is checked is the written state and not
        // the answer the library gave in advance.
        const QList<LibraryItem> records = LibraryHistoryStore(m_library->store().rootPath()).load().value();
        for (const LibraryItem &written : records)
            QCOMPARE(written.ocrText, written.id == first->id ? std::optional(QStringLiteral("one")) : std::nullopt);
    }

    void anEncodingFailureIsReported()
    {
        const QString folder = m_isolated->root() + QStringLiteral("/Exports");
        QVERIFY(QDir().mkpath(folder));
        m_preferences->set(QStringLiteral("exportDirectory"), folder);
        // A null image cannot be encoded, while the export folder does exist, so the failure can
        // come from the encoding alone.
        QVERIFY(!exportImageAndWait(*m_library, QImage(), QDateTime::currentDateTime(), std::nullopt));
        QCOMPARE(m_events.size(), 1);
        QVERIFY2(m_events.first().startsWith(QStringLiteral("alert Lumatrope could not save to Exports.\n\n")),
            qPrintable(m_events.first()));
    }

    void saveAsOfAPictureThatCannotBeEncodedKeepsTheTarget()
    {
        m_chosenImageDestination = { m_isolated->root() + QStringLiteral("/Wide.jpg"), SaveAsFormat::jpeg };
        QFile existing(m_chosenImageDestination->first);
        // Known old content lets the test see whether the target was touched. Encoding has to
        // succeed before the file is opened for writing, or a failed save would leave an empty or
        // broken file.
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("old") == 3);
        existing.close();
        // Wider than JPEG can hold.
        QImage wide(70000, 1, QImage::Format_RGB32);
        // A JPEG header keeps each side in 16 bits, so 65535 is the most it can state, and 70000
        // does not fit.
        wide.fill(Qt::red);
        const SaveAsAnswer answer = saveImageAsAndWait(*m_library, wide, 1);
        // `came` separates an answer without a path from no answer at all; without it, a callback
        // that never ran would look like a refused save.
        QVERIFY(answer.came);
        QVERIFY(!answer.path);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("old"));
        QCOMPARE(m_events.size(), 1);
        QVERIFY2(m_events.first().startsWith(QStringLiteral("alert Lumatrope could not save to ")),
            qPrintable(m_events.first()));
        QVERIFY2(m_events.first().contains(QStringLiteral("encoded")), qPrintable(m_events.first()));
    }

    void recognisingAStoredCaptureReadsItsCurrentFile()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        QVERIFY(item);
        // The value handed over predates an edit: the text belongs to the file that is read.
        m_library->replaceImage(item->id, PatternWindow::pattern(QSize(12, 5)), true, std::nullopt);
        QTRY_COMPARE(m_library->current(*item)->pixelWidth, 12);
        QFuture<std::optional<QString>> read = m_library->recognizeText(*item);
        std::optional<std::optional<QString>> answer;
        QThread *answeredOn = nullptr;
        // Passing the library as context has the continuation run on the library's thread, which
        // is checked below through answeredOn.
        read.then(m_library.get(), [&](const std::optional<QString> &text) {
            answer = text;
            answeredOn = QThread::currentThread();
        });
        QTRY_VERIFY(answer.has_value());
        // The item handed over still says 8 by 8. The text "12x5" shows that the file was looked
        // up afresh when the recognition began.
        QCOMPARE(*answer, std::optional<QString>(QStringLiteral("12x5")));
        QCOMPARE(answeredOn, QThread::currentThread());
        QCOMPARE(m_recognitionThreads.size(), 1);
        QTRY_COMPARE(m_library->current(*item)->ocrText, std::optional<QString>(QStringLiteral("12x5")));

        // A file that went away gives nothing and asks for no recognition.
        QVERIFY(QFile::remove(m_library->store().filePath(*m_library->current(*item))));
        read = m_library->recognizeText(*item);
        // Its answer comes back on this thread.
        QTRY_VERIFY(read.isFinished());
        // Both forms of "nothing" are accepted: a future that ended without a result and one
        // holding an empty optional. The count is checked first, because result() needs a result
        // to return.
        QVERIFY(read.resultCount() == 0 || !read.result());
        QCOMPARE(m_recognitionThreads.size(), 1);
    }

    void aDamagedCaptureIsNeverActedOn()
    {
        // A record whose revision folder is a link to another folder of the user's.
        const QString documents = m_isolated->root() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(documents));
        QFile taxes(documents + QStringLiteral("/taxes.png"));
        QVERIFY(taxes.open(QIODevice::WriteOnly) && taxes.write("precious") == 8);
        taxes.close();
        // Opened directly on the library's folder to build a state the library would not produce
        // by itself.
        LibraryHistoryStore store(root());
        QVERIFY(store.prepare().ok());
        const QString folder = QStringLiteral("0F8E6A8C-1D1E-4C2B-9A55-6B0C2E3F4A5B");
        // The first argument is the target and the second the link to create. The path in the
        // record then looks like an ordinary file in the library, while it really leads to
        // taxes.png outside it.
        QVERIFY(QFile::link(documents, store.mediaPath() + QLatin1Char('/') + folder));
        const LibraryItem item(QUuid::createUuid(), LibraryMediaKind::image, folder + QStringLiteral("/taxes.png"),
            QDateTime(QDate(2024, 11, 5), QTime(14, 3, 9)));
        QVERIFY(store.save({ item }).ok());
        // A valid export folder and a chosen destination are both in place, so the damage is the
        // one reason left for the operations below to fail.
        m_preferences->set(QStringLiteral("exportDirectory"), m_isolated->root());
        m_chosenDestination = m_isolated->root() + QStringLiteral("/Copy.png");
        // The library is made anew so that it reads the index prepared above.
        m_library.reset();
        makeLibrary(root());

        QCOMPARE(trashAndWait(*m_library, item), false);
        // This call returns its failure in the result, and the message is checked there. That is
        // why the five refused operations leave three alerts, not five.
        const LibraryResult<QString> named = namedFileAndWait(*m_library, item);
        QVERIFY(!named.ok());
        QVERIFY(!saveToExportFolderAndWait(*m_library, item));
        const SaveAsAnswer answer = saveAsAndWait(*m_library, item);
        QVERIFY(answer.came);
        QVERIFY(!answer.path);
        QVERIFY(storedImage(*m_library, item).isNull());

        // Refusing must not clean up either: the damaged record stays in the index as it was, and
        // the file behind the link keeps its bytes.
        QCOMPARE(store.load().value(), QList<LibraryItem> { item });
        QVERIFY(taxes.open(QIODevice::ReadOnly));
        QCOMPARE(taxes.readAll(), QByteArray("precious"));
        QVERIFY(!QFileInfo::exists(m_chosenDestination));
        QVERIFY(named.error().message.startsWith(QStringLiteral("This capture is damaged")));
        const QStringList alerts = m_events.filter(QStringLiteral("alert "));
        QCOMPARE(alerts.size(), 3);
        QVERIFY2(alerts.first().startsWith(QStringLiteral("alert Lumatrope could not move this capture to the Trash.")),
            qPrintable(alerts.first()));
        for (const QString &alert : alerts)
            QVERIFY2(alert.contains(QStringLiteral("This capture is damaged")), qPrintable(alert));
    }

    void transferCopiesBearTheHumanName()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        const QString stored = m_library->store().filePath(*item);
        // The stored file already bears the name: no copy.
        QCOMPARE(namedFileAndWait(*m_library, *item).value(), stored);

        LibraryHistoryStore store(root());
        const LibraryItem renamed
            = *store
                   .updateCaptureFileName(CaptureFileName(QStringLiteral("Receipt"), CaptureFileName::Origin::manual),
                       item->id, std::nullopt)
                   .value();
        // An index naming the file differently from the name shown (an older library, say).
        QList<LibraryItem> items = store.load().value();
        items.first().captureFileName = CaptureFileName(QStringLiteral("Invoice"), CaptureFileName::Origin::manual);
        QVERIFY(store.save(items).ok());
        const LibraryResult<QString> named = namedFileAndWait(*m_library, renamed);
        QVERIFY(named.ok());
        // `renamed` says "Receipt" and so does the stored file, but the copy is called
        // "Invoice.png". The name comes from the current record in the index, not from the value
        // the caller passes.
        QCOMPARE(QFileInfo(named.value()).fileName(), QStringLiteral("Invoice.png"));
        QVERIFY(named.value().startsWith(m_isolated->tempDir() + QStringLiteral("/Lumatrope Transfers/")));
        QFile copy(named.value()), original(m_library->store().filePath(renamed));
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        original.close();

        // Asked again (a drag is prepared at every press), the copy already made is handed out as it is.
        const auto inode = [](const QString &path) {
            struct stat info
            {
            };
            // The inode number identifies the file behind a path. If it stays the same, the copy
            // was not replaced by a new file under the same name; -1 stands for a path that cannot
            // be examined.
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_ino) : qint64(-1);
        };
        // `copy` is still open at this point and stays so until after the comparison. As long as
        // it is, the system cannot give its inode number to a new file, so a copy made again could
        // not pass for the first one.
        const qint64 firstCopy = inode(named.value());
        QCOMPARE(namedFileAndWait(*m_library, renamed).value(), named.value());
        QCOMPARE(inode(named.value()), firstCopy);
        // A copy another program wrote into is made afresh.
        copy.close();
        // Appending changes the copy but not the stored file, so the library has to check the copy
        // itself before handing it out a second time.
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Append) && copy.write("scribbled") == 9);
        copy.close();
        QCOMPARE(namedFileAndWait(*m_library, renamed).value(), named.value());
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        copy.close();
        original.close();
        // And so is the copy of a capture changed since (an edit replaces the stored file).
        QSaveFile edited(original.fileName());
        QVERIFY(edited.open(QIODevice::WriteOnly) && edited.write("edited") == 6 && edited.commit());
        QCOMPARE(namedFileAndWait(*m_library, renamed).value(), named.value());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("edited"));
        copy.close();
        const QImage picture = PatternWindow::pattern(QSize(8, 8));
        // The bytes "edited" are no picture. A real PNG is put back because the copy below must
        // also offer an image on the clipboard.
        QSaveFile restored(original.fileName());
        QVERIFY(restored.open(QIODevice::WriteOnly) && picture.save(&restored, "PNG") && restored.commit());

        m_library->copy(renamed);
        QTRY_COMPARE(
            QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl> { QUrl::fromLocalFile(named.value()) });
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        // The format file managers use for copied files: the word "copy", a line break, then the
        // addresses. With it, pasting into a folder gives the file under its human name.
        QVERIFY(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));

        // Stale copies go when the library starts, as the writer's first work.
        m_library.reset();
        makeLibrary(root());
        // Waits because the removal runs on the writer after the library has been made.
        QTRY_VERIFY(!QFileInfo::exists(named.value()));
    }

    void saveAsCopiesAStoredItem()
    {
        const std::optional<LibraryItem> item = save(PatternWindow::pattern(QSize(8, 8)));
        const QString stored = m_library->store().filePath(*item);
        QFile storedFile(stored);
        QVERIFY(storedFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = storedFile.readAll();
        storedFile.close();

        const auto saveAs = [this, &item] {
            const SaveAsAnswer answer = saveAsAndWait(*m_library, *item);
            // A missing answer becomes the text "no answer", so it cannot be mistaken for the
            // nullopt that stands for a cancelled or failed save.
            return answer.came ? answer.path : std::optional<QString>(QStringLiteral("no answer"));
        };
        // Cancelled.
        QCOMPARE(saveAs(), std::nullopt);
        // Its own file as the target changes nothing.
        m_chosenDestination = stored;
        // The path is answered as a success, but the file must not be opened for writing:
        // truncating it would destroy the very source of the copy.
        QCOMPARE(saveAs(), stored);
        QVERIFY(storedFile.open(QIODevice::ReadOnly));
        QCOMPARE(storedFile.readAll(), bytes);
        storedFile.close();

        // An existing file is replaced by the copy.
        m_chosenDestination = m_isolated->root() + QStringLiteral("/Copy.png");
        QFile existing(m_chosenDestination);
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("old") == 3);
        existing.close();
        QCOMPARE(saveAs(), m_chosenDestination);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), bytes);
        existing.close();

        // A copy that fails keeps the existing target as it was.
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("old") == 3);
        existing.close();
        // With the stored file gone there is nothing to copy. The failure has to be found before
        // the target is replaced, so "old" is still there afterwards.
        QVERIFY(QFile::remove(stored));
        QCOMPARE(saveAs(), std::nullopt);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("old"));
        // A single alert for all four calls: cancelling is the user's own choice and raises none,
        // and the two successful saves are silent.
        QCOMPARE(m_events.size(), 1);
        QVERIFY(m_events.first().startsWith(QStringLiteral("alert Lumatrope could not save to ")));
    }
};

// Supplies main() with an application object, which the clipboard and the QWidget members need.
// The include after it is required because a class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(CaptureLibraryTest)
#include "tst_capturelibrary.moc"
