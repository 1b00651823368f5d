#include "Framewright/Program/ProgramLibrary.h"
#include "Framewright/Shell/InterfaceSound.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/CaptureTitleRecognizer.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Editor/EditorWindowSet.h"
#include "Framewright/Editor/ImageSavePanel.h"
#include "Framewright/Editor/MediaViewerSet.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryTextReader.h"
#include "Framewright/Library/LibraryTextRecognition.h"
#include "Framewright/Library/RecoveredCaptures.h"
#include "Framewright/Library/RenameCaptureDialog.h"
#include "Framewright/Library/Window/LibraryWindowService.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/Notes/DictationBackend.h"
#include "Framewright/Notes/NoteServices.h"
#include "Framewright/Notes/NoteWriterBackend.h"
#include "Framewright/Pins/PinBoard.h"
#include "Framewright/Program/ProgramSearch.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/TextToastController.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Services/WindowArrivals.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightSearch/Store/SearchModelStore.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Power/LowPowerMode.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace {

// The title recogniser, made when it is first asked: its engine costs start-up time and memory that
// nobody needs until a capture is named by its content. Once stopped, it answers with no lines and
// is never made. GUI thread only.
class LazyTitleRecognizer
{
public:
    QFuture<QStringList> lines(const QImage &image)
    {
        return m_stopped && !m_recognizer ? QtFuture::makeReadyFuture(QStringList()) : get().lines(image);
    }
    QFuture<QStringList> linesInMedia(const QString &path)
    {
        return m_stopped && !m_recognizer ? QtFuture::makeReadyFuture(QStringList()) : get().linesInMedia(path);
    }
    void stop()
    {
        m_stopped = true;
        if (m_recognizer)
            m_recognizer->stop();
    }

private:
    CaptureTitleRecognizer &get()
    {
        if (!m_recognizer)
            m_recognizer = std::make_unique<CaptureTitleRecognizer>();
        return *m_recognizer;
    }

    std::unique_ptr<CaptureTitleRecognizer> m_recognizer;
    bool m_stopped = false;
};

// The library window over the program's library. Its preview lives as long as the library, which
// outlives the window.
std::unique_ptr<LibraryWindowService> makeLibraryWindow(CaptureLibrary &library, PreferencesStore &preferences,
    const ShortcutStore &shortcuts, Thumbnails *thumbnails, QPointer<LocalScreenshotSearchController> search,
    const NoteServices &notes, const std::shared_ptr<InterfaceSound> &sound)
{
    auto *preview = new CapturePreview(thumbnails, &library);
    LibraryWindow::Environment environment;
    environment.reduceMotion = [] { return Motion::reduceMotion(); };
    // The inspector's search button follows the capture's own search, which it can also stop.
    environment.search = search.data();
    environment.notes = notes;
    auto window
        = std::make_unique<LibraryWindowService>(preferences, shortcuts, *thumbnails, *preview, std::move(environment));
    QObject::connect(window.get(), &LibraryWindowService::captureWanted, &library, [&library](CaptureAction action) {
        if (library.onCapture())
            library.onCapture()(action);
    });
    QObject::connect(window.get(), &LibraryWindowService::deleteSoundWanted, window.get(),
        [sound] { sound->play(InterfaceSound::Sound::delete_); });
    return window;
}

// The file and name choosers the library asks the user with.
class DesktopLibraryDialogs : public QObject, public LibraryDialogs
{
public:
    QString chooseFile() override
    {
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
            QStringLiteral("Images and movies (*.png *.jpg *.jpeg *.gif *.mov *.mp4 *.m4v)"));
    }
    std::optional<std::pair<QString, SaveAsFormat>> chooseImageDestination(
        const QString &folder, const QString &baseName, SaveAsFormat format) override
    {
        return ImageSavePanel(folder, baseName, format).runModal();
    }
    QString chooseDestination(const QString &folder, const QString &name) override
    {
        return QFileDialog::getSaveFileName(nullptr, QString(), QDir(folder).filePath(name));
    }
    std::optional<QString> askForName(const QString &stem) override { return RenameCaptureDialog::ask(stem); }
};

// The text of a movie or GIF, for its name, from the title recogniser made when first asked.
class RecognizerMediaTitles : public MediaTitleReading
{
public:
    explicit RecognizerMediaTitles(std::shared_ptr<LazyTitleRecognizer> titles) : m_titles(std::move(titles)) { }

    QFuture<QStringList> mediaTitleLines(const QString &path) const override { return m_titles->linesInMedia(path); }

private:
    std::shared_ptr<LazyTitleRecognizer> m_titles;
};

// The library's text reading: the naming lines of a picture from the title recogniser, made when first
// asked, and the whole text from the recognition the text captures share. It also keeps the program's
// one media title reading, which the library asks for the lines of a movie.
class ProgramLibraryTexts : public QObject, public LibraryTitleReading, public LibraryTextRecognizing
{
public:
    ProgramLibraryTexts(std::shared_ptr<LazyTitleRecognizer> titles, std::shared_ptr<MediaTitleReading> mediaTitles,
        std::shared_ptr<LibraryTextRecognition> recognition)
        : m_titles(std::move(titles)), m_mediaTitles(std::move(mediaTitles)), m_recognition(std::move(recognition))
    { }

    QFuture<QStringList> titleLines(const QImage &image) override { return m_titles->lines(image); }
    void stopReading() override { m_titles->stop(); }
    QFuture<QString> recognizeText(const QImage &image) override { return m_recognition->recognize(image); }
    // Kept here for as long as the library, which asks it.
    MediaTitleReading *mediaTitles() const { return m_mediaTitles.get(); }

private:
    std::shared_ptr<LazyTitleRecognizer> m_titles;
    std::shared_ptr<MediaTitleReading> m_mediaTitles;
    std::shared_ptr<LibraryTextRecognition> m_recognition;
};

// The library's editors are the program's editor windows.
class EditorWindowMaker : public QObject, public CaptureEditorMaker
{
public:
    explicit EditorWindowMaker(EditorWindowSet &editors) : m_editors(editors) { }

    std::shared_ptr<CaptureEditor> makeEditor(
        const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks) override
    {
        return m_editors.open(image, item, std::move(hooks));
    }

private:
    EditorWindowSet &m_editors;
};

// What the library tells the desktop: its alerts and notices, and the files it shows.
void connectDesktopParts(CaptureLibrary &library, DesktopEnvironment &environment)
{
    QObject::connect(&library, &CaptureLibrary::alertWanted, &library, [&environment](const QString &text) {
        environment.showAlert(QStringLiteral("Lumatrope couldn't finish"), text);
    });
    QObject::connect(&library, &CaptureLibrary::noticeWanted, &library,
        [&environment](const QString &title, const QString &message, const QString &symbol) {
            environment.showNotice(title, message, symbol);
        });
    QObject::connect(&library, &CaptureLibrary::savedNoticeWanted, &library,
        [&environment](const QString &path) { environment.notices().showSaved(path); });
    QObject::connect(&library, &CaptureLibrary::savedFilesNoticeWanted, &library,
        [&environment](const QString &title, const QString &message, const QStringList &paths) {
            environment.notices().show(title, message, QStringLiteral("square.and.arrow.down"), QStringLiteral("Show"),
                [paths] { FileManagerReveal::reveal(paths); });
        });
    QObject::connect(&library, &CaptureLibrary::revealWanted, &library,
        [](const QStringList &paths) { FileManagerReveal::reveal(paths); });
}

// The machine's low-power mode as the background text reader asks it.
class LowPowerState : public QObject, public LibraryTextReader::Power
{
public:
    explicit LowPowerState(LowPowerMode &mode) : m_mode(mode) { }

    bool lowPower() override { return m_mode.isOn(); }

private:
    LowPowerMode &m_mode;
};

// The background text reader's files, read by the recognition the program shares, which it keeps for
// as long as the reader lives.
class BackgroundTextFiles : public QObject, public LibraryFileTextReading
{
public:
    explicit BackgroundTextFiles(std::shared_ptr<LibraryTextRecognition> recognition)
        : m_recognition(std::move(recognition))
    { }

    QFuture<std::optional<QString>> readFile(const QString &path) override { return m_recognition->readFile(path); }

private:
    std::shared_ptr<LibraryTextRecognition> m_recognition;
};

// The background text reader lives as long as the library; the system bus is opened when it first
// asks for the power state. Its files and power state go with it.
void startTextReader(CaptureLibrary &library, const std::shared_ptr<LibraryTextRecognition> &recognition)
{
    auto *power = new LowPowerMode(&QDBusConnection::systemBus, &library);
    auto *files = new BackgroundTextFiles(recognition);
    auto *lowPower = new LowPowerState(*power);
    LibraryTextReader::Options options;
    options.power = lowPower;
    options.parallelReads = recognition->backgroundReads();
    auto *textReader = new LibraryTextReader(library, *files, options, &library);
    files->setParent(textReader);
    lowPower->setParent(textReader);
    QObject::connect(power, &LowPowerMode::powerStateChanged, textReader, &LibraryTextReader::powerStateChanged);
}

// Notes: dictation and the AI note writer live as long as the library the notes are stored in.
NoteServices makeNotes(CaptureLibrary &library, const ProgramSearch &search)
{
    NoteServices notes;
    notes.setLibrary(library);
    notes.dictation = new DictationService(std::make_unique<SystemDictationBackend>(), &library);
    const std::shared_ptr<SearchEngines> engines = search.engines;
    notes.writing = new SearchNoteWriterBackend(
        search.controller.data(), [engines]() -> LocalScreenshotRecognizer & { return engines->recognizer(); },
        [engines] { return engines->modelStore().directory(); }, &library);
    notes.reduceMotion = [] { return Motion::reduceMotion(); };
    return notes;
}

} // namespace

ProgramLibrary makeProgramLibrary(const ProgramLibraryParts &parts)
{
    DesktopEnvironment &environment = parts.environment;
    ProgramLibrary made;
    auto titles = std::make_shared<LazyTitleRecognizer>();
    made.titles = std::make_shared<RecognizerMediaTitles>(titles);
    made.recognition = std::make_shared<LibraryTextRecognition>();
    made.thumbnails = new Thumbnails(std::make_shared<MediaReader>());
    made.editors = std::make_unique<EditorWindowSet>(parts.preferences, made.thumbnails);
    EditorWindowSet *editors = made.editors.get();
    made.pins = std::make_unique<PinBoard>();
    editors->viewers().setAlert([&environment](const QString &text) {
        environment.showAlert(QStringLiteral("Lumatrope couldn't finish"), text);
    });
    // What the library asks goes to these parts, which it then keeps: they outlive its last question.
    auto *dialogs = new DesktopLibraryDialogs;
    auto *texts = new ProgramLibraryTexts(titles, made.titles, made.recognition);
    auto *editorMaker = new EditorWindowMaker(*editors);
    // The library may outlive the search at the end: it then finds no search to start or stop.
    const QPointer<LocalScreenshotSearchController> search = parts.search.controller;
    CaptureLibrary::Environment libraryEnvironment;
    libraryEnvironment.dialogs = dialogs;
    libraryEnvironment.titles = texts;
    libraryEnvironment.mediaTitles = texts->mediaTitles();
    libraryEnvironment.recognizer = texts;
    libraryEnvironment.editors = editorMaker;
    libraryEnvironment.search = search.data();
    made.library = std::make_unique<CaptureLibrary>(libraryEnvironment, parts.preferences, LibraryLocation::rootPath());
    CaptureLibrary &library = *made.library;
    dialogs->setParent(&library);
    texts->setParent(&library);
    editorMaker->setParent(&library);
    connectDesktopParts(library, environment);
    // The toast and its "Text" window live as long as the library that shows them.
    auto *toasts = new TextToastController;
    QObject::connect(toasts, &TextToastController::windowMade, &parts.arrivals, &WindowArrivals::smallWindowMade);
    QObject::connect(&library, &CaptureLibrary::recognizedTextWanted, toasts, &TextToastController::show);
    QObject::connect(&library, &CaptureLibrary::pinWanted, &library,
        [pins = made.pins.get()](const QImage &image, const std::optional<QRect> &frame) { pins->show(image, frame); });
    QObject::connect(&library, &CaptureLibrary::mediaWanted, &library,
        [editors](const LibraryItem &item, LibraryController *from) { editors->viewers().show(item, *from, false); });
    // What an interrupted run left is tidied before any save of this run; the sweep reads the index
    // into memory for the window's first list.
    QFuture<void> indexRead = library.sweepLeftovers([&environment](const QStringList &recovered) {
        RecoveredCaptures::announce(recovered, environment.notices());
    });
    toasts->setParent(&library);
    made.thumbnails->setParent(&library);
    startTextReader(library, made.recognition);
    const NoteServices notes = makeNotes(library, parts.search);
    editors->setNotes(notes);
    editors->setSearch(search.data());
    made.window
        = makeLibraryWindow(library, parts.preferences, parts.shortcuts, made.thumbnails, search, notes, parts.sound);
    // The window lists the records its library's store keeps, read by the sweep above: shown before
    // that read has ended, it would read the index on this thread.
    QObject::connect(&library, &CaptureLibrary::libraryWindowWanted, &library,
        [&library, window = made.window.get(), indexRead]() mutable {
            if (!indexRead.isFinished()) {
                whenReady(indexRead, &library, [&library, window] { window->show(library); });
                return;
            }
            window->show(library);
        });
    return made;
}
