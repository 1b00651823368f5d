#include "Framewright/Library/CaptureLibrary.h"

#include "Framewright/Library/EncodedImageMimeData.h"
#include "Framewright/Library/FileRefusal.h"
#include "Framewright/Library/SafekeptCaptures.h"

#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Notes/CaptureNote.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ExportFolder.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Desktop/UserTrash.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Paths/Paths.h"

#include <QClipboard>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <utility>

namespace {

// Why a stored capture's file cannot be handed out: a damaged record says why it is damaged.
QString unavailableFile(const LibraryHistoryStore &store, const LibraryItem &item)
{
    const LibraryFileLocation file = store.locate(item);
    return file.isDamaged() ? file.problem : QStringLiteral("The capture’s file is missing.");
}

QImage readImage(const QString &path)
{
    return MediaReader::readImage(path);
}

// The bytes of a file, read in pieces into a sink; only a regular file, opened without waiting.
AtomicFile::Producer streamFrom(const QString &sourcePath, QString *error)
{
    return [sourcePath, error](const AtomicFile::Sink &sink) {
        const RegularFile::Handle source = RegularFile::open(sourcePath, RegularFile::mediaLimit);
        if (!source.ok()) {
            *error = source.error();
            return false;
        }
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (;;) {
            const ssize_t read = ::read(source.descriptor(), buffer.data(), size_t(buffer.size()));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            if (read == 0)
                return true;
            if (!sink(QByteArrayView(buffer.constData(), read)))
                return false;
        }
    };
}

// Replaces or creates the target with a complete copy of the source; a failed copy leaves an existing
// target as it was.
AtomicFile::Result copyReplacing(const QString &sourcePath, const QString &targetPath)
{
    QString readError;
    AtomicFile::Result result = AtomicFile::write(targetPath, streamFrom(sourcePath, &readError));
    if (!result.ok && !readError.isEmpty())
        result.error = readError;
    return result;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a), second(b);
    if (!first.exists() || !second.exists())
        return false;
    return first.canonicalFilePath() == second.canonicalFilePath();
}

QString folderName(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).fileName();
}

QString saveFailure(const QString &folderName, const QString &error)
{
    return QStringLiteral("Lumatrope could not save to %1.\n\n%2").arg(folderName, error);
}

std::function<void(const char *)> &pauseHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

void pauseForTesting(const char *point)
{
    if (pauseHook())
        pauseHook()(point);
}

// A picture the library could not take waits in our private folder; where, or nothing. Any thread.
std::optional<QString> keepUnsaved(const QByteArray &png)
{
    const QString folder = CaptureLibrary::unsavedFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    const QString path = CaptureLibrary::uniqueURL(folder,
        CaptureFileName::dated(QDateTime::currentDateTime(), std::nullopt, QTimeZone::systemTimeZone())
            .fileName(QStringLiteral("png")));
    if (!AtomicFile::write(path, png).ok)
        return std::nullopt;
    return path;
}

// How a change on the writer thread went, for this thread: the store's error, or whether the
// record changed (none when it was gone).
struct StoreOutcome
{
    std::optional<LibraryStoreError> error;
    bool changed = false;

    static StoreOutcome of(const LibraryResult<std::optional<LibraryItem>> &result)
    {
        if (!result)
            return { result.error(), false };
        return { std::nullopt, result.value().has_value() };
    }
};

// The record as the store holds it now; safe on any thread.
std::optional<LibraryItem> currentIn(const LibraryHistoryStore &store, const QUuid &id)
{
    const LibraryResult<QList<LibraryItem>> items = store.load();
    if (!items)
        return std::nullopt;
    for (const LibraryItem &stored : items.value()) {
        if (stored.id == id)
            return stored;
    }
    return std::nullopt;
}

// Lets a safekeeping copy go once its picture is held elsewhere. On the writer thread.
void release(QFuture<QString> safekept)
{
    safekept.waitForFinished();
    if (safekept.resultCount() > 0)
        SafekeptCaptures::release(safekept.result());
}

} // namespace

CaptureLibrary::CaptureLibrary(
    Environment environment, const PreferencesStore &preferences, const QString &rootPath, QObject *parent)
    : LibraryController(parent), m_environment(std::move(environment)), m_preferences(preferences), m_store(rootPath)
{
    m_writer.setMaxThreadCount(1);
    m_safekeeper.setMaxThreadCount(1);
    // A folder that cannot be made now is made again by the first write.
    (void)m_store.prepare();
    // Copies handed out by an earlier run are nobody's any more.
    clearTransfers();
}

CaptureLibrary::~CaptureLibrary()
{
    m_writer.waitForDone();
    m_safekeeper.waitForDone();
    m_encoder.waitForDone();
}

void CaptureLibrary::setPauseHookForTesting(std::function<void(const char *point)> hook)
{
    pauseHook() = std::move(hook);
}

QFuture<QString> CaptureLibrary::safekeep(const QImage &image)
{
    return QtConcurrent::run(&m_safekeeper, [image] { return SafekeptCaptures::keep(image); });
}

void CaptureLibrary::finishPendingWrites(QDeadlineTimer deadline)
{
    // An alert now would hold the end of the program until someone answers it: failures are logged.
    m_ending = true;
    // Open editors hand over what waits for their autosave; its write is immediate.
    for (const std::shared_ptr<CaptureEditor> &editor : std::vector(m_editors))
        editor->savePendingEdits();
    Q_EMIT finishingWrites();
    // Edited pixels still being encoded are at hand: they are encoded and written on the writer, whatever
    // the worker that had them is doing, since its answer would come to an event loop that has ended.
    const QHash<QUuid, PendingSave> pending = std::exchange(m_pendingSaves, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        writeImage(QByteArray(), it->image, it.key(), it->ocrText);
    const bool written = m_writer.waitForDone(int(deadline.remainingTime()))
        && m_safekeeper.waitForDone(int(deadline.remainingTime()));
    if (!written)
        SystemLog::warning(QStringLiteral("Lumatrope ended before the library had written everything."));
}

QString CaptureLibrary::unsavedFolder()
{
    const QString temporary = Paths::privateTemporaryFolder();
    return temporary.isEmpty() ? QString() : temporary + QStringLiteral("/Unsaved Captures");
}

QString CaptureLibrary::describe(const LibraryStoreError &error)
{
    switch (error.kind) {
    case LibraryStoreError::Kind::unsupportedMediaExtension:
        return QStringLiteral("The operation couldn’t be completed.");
    case LibraryStoreError::Kind::damagedIndex:
        // The reader's own words say where the file went wrong.
        return QStringLiteral("The library’s index (history.json) is damaged. It was left as it is. %1.")
            .arg(error.message);
    case LibraryStoreError::Kind::notAnImage:
        return QStringLiteral("A recording is never replaced by a picture.");
    case LibraryStoreError::Kind::fileSystem:
    case LibraryStoreError::Kind::encoding:
        break;
    }
    return error.message;
}

void CaptureLibrary::postDidChange()
{
    Q_EMIT FramewrightLibraryDidChange();
}

void CaptureLibrary::fail(const QString &sentence, const std::optional<LibraryStoreError> &error)
{
    const QString text = error ? sentence + QStringLiteral("\n\n") + describe(*error) : sentence;
    SystemLog::warning(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    if (m_environment.alert && !m_ending)
        m_environment.alert(text);
}

bool CaptureLibrary::namingByContent() const
{
    return GeneralSettings(m_preferences.completeView()).namesByContent;
}

// Storing and naming.

void CaptureLibrary::saveNamed(const QImage &image, LibraryCaptureSource source, const std::optional<CaptureApp> &app,
    const QDateTime &createdAt, std::function<void(const SavedCapture &)> done,
    std::function<void(const QByteArray &png)> encoded, QFuture<QString> safekept)
{
    const bool naming = namingByContent();
    struct Written
    {
        QByteArray png;
        std::optional<LibraryResult<LibraryItem>> added;
        std::optional<QString> keptAt;
    };
    LibraryHistoryStore *store = &m_store;
    const QFuture<Written> storing = QtConcurrent::run(
        &m_writer, [store, image, source, app, createdAt, encoded, safekept] {
            pauseForTesting("store");
            Written written;
            written.png = ImageEncoder::data(image, ImageFormat::png, 1).value_or(QByteArray());
            if (encoded && !written.png.isEmpty()) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [encoded, png = written.png] { encoded(png); }, Qt::QueuedConnection);
            }
            if (!written.png.isEmpty()) {
                written.added = store->addImage(written.png, image.width(), image.height(), source, app, createdAt);
                // Here rather than on the GUI thread: a program that ends before that thread's next turn
                // still leaves the picture somewhere.
                if (!*written.added)
                    written.keptAt = keepUnsaved(written.png);
                // The safekeeping copy goes once the picture is held elsewhere; a picture that could not be
                // encoded keeps it, and the next start recovers it.
                if (*written.added || written.keptAt)
                    release(safekept);
            }
            return written;
        });
    whenReady(storing, this, [this, image, app, naming, done](const Written &written) {
        if (written.png.isEmpty()) {
            fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
            done(SavedCapture {});
            return;
        }
        stored(*written.added, written.keptAt, written.png, image, app, naming, done);
    });
}

void CaptureLibrary::stored(const LibraryResult<LibraryItem> &added, const std::optional<QString> &keptAt,
    const QByteArray &png, const QImage &image, const std::optional<CaptureApp> &app, bool naming,
    std::function<void(const SavedCapture &)> done)
{
    if (!added) {
        // The picture must not be lost with the library: it waits in our private folder. The copy and
        // the export go on first, while the alert is up, instead of waiting until it is answered.
        done(SavedCapture { std::nullopt, png, keptAt });
        QString sentence = QStringLiteral("Lumatrope could not save this capture to the library.");
        if (keptAt)
            sentence += QStringLiteral(" It is kept in “%1” until you move it.").arg(*keptAt);
        fail(sentence, added.error());
        return;
    }
    const LibraryItem item = added.value();
    postDidChange();
    if (!naming) {
        done(SavedCapture { item, png, std::nullopt });
        return;
    }
    const auto named = [this, item, png, done](const std::optional<LibraryItem> &found) {
        // A capture whose file changed while it was being named keeps its record: answer that.
        done(SavedCapture { found ? found : current(item), png, std::nullopt });
    };
    if (CaptureFileName::windowTitle(app) || !m_environment.titleLines) {
        finishNaming(item, {}, named);
        return;
    }
    whenReady(m_environment.titleLines(image), this,
        [this, item, named](const QStringList &lines) { finishNaming(item, lines, named); });
}

void CaptureLibrary::finishNaming(
    const LibraryItem &item, const QStringList &lines, std::function<void(const std::optional<LibraryItem> &)> done)
{
    const std::optional<QString> title = CaptureFileName::automaticTitle(item.app, lines);
    const std::optional<CaptureFileName> name = title
        ? std::optional(CaptureFileName::dated(item.createdAt, title, QTimeZone::systemTimeZone()))
        : std::nullopt;
    struct Named
    {
        std::optional<LibraryItem> item;
        bool renamed = false;
        bool failed = false;
    };
    LibraryHistoryStore *store = &m_store;
    // On the writer, after the store of the item itself: a new name links the file into a new
    // revision folder and writes the index.
    const QFuture<Named> naming = QtConcurrent::run(&m_writer, [store, item, name] {
        Named named;
        const std::optional<LibraryItem> stored = currentIn(*store, item.id);
        if (!stored || stored->fileName != item.fileName)
            return named;
        named.item = item;
        if (!name)
            return named;
        const LibraryResult<std::optional<LibraryItem>> renamed
            = store->updateCaptureFileName(*name, item.id, item.fileName);
        if (!renamed) {
            named.failed = true;
            return named;
        }
        named.item = renamed.value();
        named.renamed = true;
        return named;
    });
    whenReady(naming, this, [this, done](const Named &named) {
        if (named.failed)
            SystemLog::warning(QStringLiteral("Capture naming failed; keeping the date and time name."));
        if (named.renamed)
            postDidChange();
        done(named.item);
    });
}

void CaptureLibrary::present(const QImage &image, LibraryCaptureSource source)
{
    const QDateTime createdAt = QDateTime::currentDateTime();
    QPointer<CaptureLibrary> self(this);
    saveNamed(image, source, std::nullopt, createdAt, [self, image](const SavedCapture &saved) {
        // The editor opens even when storing failed; it then edits an image outside the library.
        if (self)
            self->openEditor(image, saved.item);
    });
}

LibraryResult<LibraryItem> CaptureLibrary::addMediaFile(
    const QString &path, LibraryCaptureSource source, const std::optional<CaptureApp> &app, const QDateTime &createdAt)
{
    LibraryResult<LibraryItem> added = m_store.addMediaFile(path, std::nullopt, source, app, createdAt);
    if (added)
        postDidChange();
    return added;
}

void CaptureLibrary::addMediaFileInBackground(const QString &path, LibraryCaptureSource source,
    const std::optional<CaptureApp> &app, const QDateTime &createdAt,
    std::function<void(const LibraryResult<LibraryItem> &)> done)
{
    LibraryHistoryStore *store = &m_store;
    // Wrapped, since a future's value must have an empty state.
    using Added = std::optional<LibraryResult<LibraryItem>>;
    const QFuture<Added> moved = QtConcurrent::run(&m_writer,
        [store, path, source, app, createdAt] { return Added(store->moveMediaFile(path, source, app, createdAt)); });
    whenReady(moved, this, [this, done](const Added &added) {
        const LibraryResult<LibraryItem> result
            = added ? *added : LibraryResult<LibraryItem>(LibraryStoreError::fileSystem(QStringLiteral("Cancelled.")));
        if (result)
            postDidChange();
        done(result);
    });
}

void CaptureLibrary::presentFile(const QString &path, LibraryCaptureSource source, std::function<void(bool)> done)
{
    const auto answer = [done](bool added) {
        if (done)
            done(added);
    };
    struct Read
    {
        std::optional<QString> refusal; // why the file is refused, for the user who chose it
        QImage picture;
    };
    // A named path may be a pipe or a device that would hang the reader: only a regular file is read,
    // and away from this thread, since it may be large or on a slow disk.
    const QFuture<Read> reading = QtConcurrent::run([path] {
        Read read;
        if (RegularFile::refusal(path, RegularFile::mediaLimit)) {
            read.refusal = FileRefusal::reason(path, RegularFile::mediaLimit);
            return read;
        }
        if (QFileInfo(path).suffix().toLower() != QLatin1String("gif"))
            read.picture = readImage(path);
        return read;
    });
    whenReady(reading, this, [this, path, source, answer](const Read &read) {
        const QString sentence = QStringLiteral("Lumatrope could not add this file to the library.");
        // A user who chose the file needs to know what is wrong with it, not only that it failed.
        if (read.refusal) {
            fail(sentence + QStringLiteral("\n\n") + *read.refusal);
            return answer(false);
        }
        if (!read.picture.isNull()) {
            present(read.picture, source);
            return answer(true);
        }
        struct Added
        {
            std::optional<LibraryResult<LibraryItem>> added;
            QString refusal;
        };
        LibraryHistoryStore *store = &m_store;
        const QFuture<Added> adding = QtConcurrent::run(&m_writer, [store, path, source] {
            Added outcome { store->addMediaFile(path, std::nullopt, source, std::nullopt, QDateTime::currentDateTime()),
                {} };
            if (!*outcome.added && outcome.added->error().kind == LibraryStoreError::Kind::unsupportedMediaExtension)
                outcome.refusal = FileRefusal::reason(path, RegularFile::mediaLimit);
            return outcome;
        });
        whenReady(adding, this, [this, sentence, answer](const Added &outcome) {
            if (!outcome.added || !*outcome.added) {
                if (!outcome.refusal.isEmpty())
                    fail(sentence + QStringLiteral("\n\n") + outcome.refusal);
                else
                    fail(sentence, outcome.added ? std::optional(outcome.added->error()) : std::nullopt);
                return answer(false);
            }
            const LibraryItem item = outcome.added->value();
            postDidChange();
            openAdded(item);
            answer(true);
        });
    });
}

void CaptureLibrary::openAdded(const LibraryItem &item)
{
    QPointer<CaptureLibrary> self(this);
    const auto openNamed = [self](const std::optional<LibraryItem> &named) {
        if (self && named)
            self->openMediaPreview(*named);
    };
    if (namingByContent() && m_environment.mediaTitleLines) {
        whenReady(m_environment.mediaTitleLines(m_store.filePath(item)), this,
            [this, item, openNamed](const QStringList &lines) { finishNaming(item, lines, openNamed); });
    } else {
        QTimer::singleShot(0, this, [self, item, openNamed] {
            if (self)
                openNamed(self->current(item));
        });
    }
}

void CaptureLibrary::openFile()
{
    if (!m_environment.chooseFile)
        return;
    const QString path = m_environment.chooseFile();
    if (!path.isEmpty())
        presentFile(path, LibraryCaptureSource::file);
}

void CaptureLibrary::openClipboard()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The encoded picture goes through our bounded reader: another program's picture may declare any
    // size, and Qt's own decoding of the clipboard trusts the header as far as its allocation limit.
    if (data && data->hasImage()) {
        QStringList formats = data->formats().filter(QRegularExpression(QStringLiteral("^image/")));
        if (formats.removeOne(QStringLiteral("image/png")))
            formats.prepend(QStringLiteral("image/png"));
        for (const QString &format : std::as_const(formats)) {
            const QImage picture = MediaReader::readImage(data->data(format));
            if (!picture.isNull()) {
                present(picture, LibraryCaptureSource::clipboard);
                return;
            }
        }
        // Only a picture put there by this program itself comes without an encoded form.
        const QImage picture = formats.isEmpty() ? qvariant_cast<QImage>(data->imageData()) : QImage();
        if (!picture.isNull()) {
            present(picture, LibraryCaptureSource::clipboard);
            return;
        }
    }
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile()) {
                presentFile(url.toLocalFile(), LibraryCaptureSource::clipboard);
                return;
            }
        }
    }
    if (m_environment.notice)
        m_environment.notice(QStringLiteral("Nothing to open"), QStringLiteral("The clipboard has no image or movie."),
            QStringLiteral("doc"));
}

// Looking up and opening.

std::optional<LibraryItem> CaptureLibrary::current(const LibraryItem &item) const
{
    return currentIn(m_store, item.id);
}

QImage CaptureLibrary::image(const LibraryItem &item) const
{
    return readImage(m_store.filePath(current(item).value_or(item)));
}

CaptureFileName CaptureLibrary::name(const std::optional<LibraryItem> &item, const QDateTime &date) const
{
    if (!item)
        return CaptureFileName::dated(date, std::nullopt, QTimeZone::systemTimeZone());
    const LibraryItem stored = current(*item).value_or(*item);
    if (stored.captureFileName)
        return *stored.captureFileName;
    return CaptureFileName::dated(stored.createdAt, std::nullopt, QTimeZone::systemTimeZone());
}

void CaptureLibrary::open(const LibraryItem &item)
{
    if (item.kind != LibraryMediaKind::image) {
        openMediaPreview(item);
        return;
    }
    const QImage picture = image(item);
    if (picture.isNull()) {
        fail(QStringLiteral("Lumatrope could not open this image."));
        return;
    }
    openEditor(picture, item);
}

void CaptureLibrary::openMediaPreview(const LibraryItem &item)
{
    if (m_environment.openMedia)
        m_environment.openMedia(item);
}

void CaptureLibrary::openEditor(const QImage &image, const std::optional<LibraryItem> &item)
{
    // The editor saves a picture over its item: a movie or a GIF goes to the media viewer instead,
    // whoever asked.
    if (item && item->kind != LibraryMediaKind::image) {
        openMediaPreview(*item);
        return;
    }
    if (item) {
        if (const std::shared_ptr<CaptureEditor> open = editorFor(item->id)) {
            open->bringForward();
            return;
        }
    }
    if (m_environment.openEditor)
        m_environment.openEditor(image, item);
    if (!m_environment.makeEditor)
        return;
    QPointer<CaptureLibrary> self(this);
    CaptureEditorHooks hooks;
    hooks.onPin = [self](const QImage &picture) {
        if (self)
            self->pin(picture, std::nullopt);
    };
    hooks.onOCR = [self](const QImage &picture, const std::optional<LibraryItem> &edited) -> QFuture<QString> {
        if (!self)
            return QtFuture::makeReadyFuture(QString());
        return self->recognize(picture).then(self.data(), [self, edited](const QString &text) {
            if (self && edited)
                self->storeOCRText(text, *edited);
            return text;
        });
    };
    hooks.onSave = editsSaver(item);
    hooks.exportName = [self, item](const QString &extension, bool edited) {
        if (self)
            return self->exportName(item, extension, edited);
        const QDateTime date = item ? item->createdAt : QDateTime::currentDateTime();
        return CaptureFileName::dated(date, std::nullopt, QTimeZone::systemTimeZone()).fileName(extension);
    };
    hooks.onClose = [self](CaptureEditor *editor) {
        if (self)
            self->closeEditor(editor);
    };
    // A picture with no record still needs one source for its search to be found and stopped by.
    hooks.searchID = item ? item->id : QUuid::createUuid();
    hooks.onSearch
        = [self, source = hooks.searchID](const QImage &picture, QWidget *presenting, std::function<void()> onFinish) {
              return self && self->m_environment.search
                  && self->m_environment.search(picture, source, presenting, std::move(onFinish));
          };
    std::shared_ptr<CaptureEditor> editor = m_environment.makeEditor(image, item, std::move(hooks));
    if (!editor)
        return;
    m_editors.push_back(std::move(editor));
    Q_EMIT FramewrightCaptureEditorsDidChange();
}

// Editors and image changes.

std::shared_ptr<CaptureEditor> CaptureLibrary::editorFor(const QUuid &id) const
{
    for (const std::shared_ptr<CaptureEditor> &editor : m_editors) {
        const std::optional<LibraryItem> opened = editor->item();
        if (opened && opened->id == id)
            return editor;
    }
    return nullptr;
}

void CaptureLibrary::closeEditor(CaptureEditor *editor)
{
    // The editor may be destroyed by its owner as soon as this returns; keep it alive until then.
    const auto it = std::find_if(m_editors.begin(), m_editors.end(),
        [editor](const std::shared_ptr<CaptureEditor> &open) { return open.get() == editor; });
    if (it == m_editors.end())
        return;
    const std::shared_ptr<CaptureEditor> closing = *it;
    m_editors.erase(it);
    Q_EMIT FramewrightCaptureEditorsDidChange();
}

bool CaptureLibrary::isEditing(const QUuid &id) const
{
    return editorFor(id) != nullptr;
}

std::optional<QImage> CaptureLibrary::currentPixels(const LibraryItem &item) const
{
    if (const std::shared_ptr<CaptureEditor> editor = editorFor(item.id))
        return editor->currentPixels();
    if (const auto pending = m_pendingSearchImages.constFind(item.id); pending != m_pendingSearchImages.constEnd())
        return *pending;
    const QImage stored = image(item);
    if (stored.isNull())
        return std::nullopt;
    return stored;
}

QString CaptureLibrary::exportName(const std::optional<LibraryItem> &item, const QString &extension, bool edited) const
{
    const QDateTime date = item ? item->createdAt : QDateTime::currentDateTime();
    CaptureFileName captureName = name(item, date);
    // A title read from the content no longer describes edited pixels.
    if (edited && captureName.origin == CaptureFileName::Origin::automatic)
        captureName = captureName.withoutAutomaticTitle();
    return captureName.fileName(extension);
}

std::function<void(const EditorSave &)> CaptureLibrary::editsSaver(const std::optional<LibraryItem> &item)
{
    // A picture from outside the library becomes a new item on its first save; the saves that come
    // while that item is being added replace its picture once it is there.
    struct Target
    {
        std::optional<QUuid> id;
        bool adding = false;
        std::optional<EditorEdits> waiting;
    };
    auto target = std::make_shared<Target>();
    if (item)
        target->id = item->id;
    QPointer<CaptureLibrary> self(this);
    return [self, target](const EditorSave &save) {
        if (!self)
            return;
        if (const auto *edits = std::get_if<EditorEdits>(&save)) {
            if (target->id) {
                self->replaceImage(*target->id, edits->image, edits->now, std::nullopt);
                return;
            }
            if (target->adding) {
                target->waiting = *edits;
                return;
            }
            target->adding = true;
            self->addEditedImage(edits->image, [self, target](const std::optional<QUuid> &added) {
                target->adding = false;
                target->id = added;
                const std::optional<EditorEdits> waiting = std::exchange(target->waiting, std::nullopt);
                if (self && added && waiting)
                    self->replaceImage(*added, waiting->image, waiting->now, std::nullopt);
            });
            return;
        }
        const auto &original = std::get<EditorOriginal>(save);
        if (target->id)
            self->replaceImage(*target->id, original.image, false, original.text);
    };
}

void CaptureLibrary::addEditedImage(const QImage &image, std::function<void(const std::optional<QUuid> &)> done)
{
    struct Added
    {
        bool encoded = true;
        std::optional<LibraryResult<LibraryItem>> added;
    };
    LibraryHistoryStore *store = &m_store;
    const QFuture<Added> adding = QtConcurrent::run(&m_writer, [store, image] {
        const std::optional<QByteArray> png = ImageEncoder::data(image, ImageFormat::png, 1);
        if (!png)
            return Added { false, std::nullopt };
        return Added { true,
            store->addImage(*png, image.width(), image.height(), LibraryCaptureSource::file, std::nullopt,
                QDateTime::currentDateTime()) };
    });
    whenReady(adding, this, [this, done](const Added &outcome) {
        if (!outcome.encoded) {
            fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
        } else if (outcome.added && !*outcome.added) {
            fail(QStringLiteral("Lumatrope could not save this capture."), outcome.added->error());
        } else if (outcome.added) {
            postDidChange();
            done(outcome.added->value().id);
            return;
        }
        done(std::nullopt);
    });
}

void CaptureLibrary::replaceImage(const QUuid &id, const QImage &image, bool now, const std::optional<QString> &ocrText)
{
    if (m_environment.cancelSearch)
        m_environment.cancelSearch(id);
    m_pendingSearchImages.insert(id, image);
    const QUuid token = QUuid::createUuid();
    if (now) {
        m_pendingSaves.remove(id);
        writeImage(QByteArray(), image, id, ocrText);
        return;
    }
    m_pendingSaves.insert(id, PendingSave { token, image, ocrText });
    QFuture<std::optional<QByteArray>> encoded
        = m_environment.encodePNG ? m_environment.encodePNG(image) : QtConcurrent::run(&m_encoder, [image] {
              pauseForTesting("edits");
              return ImageEncoder::data(image, ImageFormat::png, 1);
          });
    whenReady(encoded, this, [this, id, token, image, ocrText](const std::optional<QByteArray> &png) {
        // A newer save, an immediate write or the quit has taken over.
        if (!m_pendingSaves.contains(id) || m_pendingSaves.value(id).token != token)
            return;
        m_pendingSaves.remove(id);
        if (!png) {
            fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
            forgetPendingPixels(id);
            return;
        }
        writeImage(*png, image, id, ocrText);
    });
}

void CaptureLibrary::writeImage(
    const QByteArray &png, const QImage &image, const QUuid &id, const std::optional<QString> &ocrText)
{
    struct Written
    {
        bool encoded = true;
        std::optional<LibraryItem> item;
        std::optional<LibraryStoreError> error;
    };
    ++m_writesUnderWay[id];
    LibraryHistoryStore *store = &m_store;
    // At the end of the program no answer reaches this thread: the writer logs its own failure.
    const bool ending = m_ending;
    const QFuture<Written> written = QtConcurrent::run(&m_writer, [store, png, image, id, ocrText, ending] {
        // Pixels handed over at once are encoded here, in their turn.
        const std::optional<QByteArray> data
            = png.isEmpty() ? ImageEncoder::data(image, ImageFormat::png, 1) : std::optional<QByteArray>(png);
        Written outcome;
        if (!data) {
            outcome.encoded = false;
        } else if (const LibraryResult<std::optional<LibraryItem>> replaced
                   = store->replaceImage(id, *data, image.width(), image.height(), ocrText);
                   !replaced) {
            outcome.error = replaced.error();
        } else {
            outcome.item = replaced.value();
        }
        if (ending && (!outcome.encoded || outcome.error))
            SystemLog::warning(QStringLiteral("Lumatrope could not save your edits."));
        return outcome;
    });
    whenReady(written, this, [this, image, id](const Written &outcome) {
        if (!outcome.encoded) {
            fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
        } else if (outcome.error) {
            fail(QStringLiteral("Lumatrope could not save your edits."), outcome.error);
        } else if (outcome.item) {
            postDidChange();
            Q_EMIT FramewrightLibraryImageDidChange({ *outcome.item, image });
        }
        if (--m_writesUnderWay[id] <= 0)
            m_writesUnderWay.remove(id);
        forgetPendingPixels(id);
    });
}

void CaptureLibrary::forgetPendingPixels(const QUuid &id)
{
    // A newer hand-over keeps its pixels until its own write ends.
    if (!m_pendingSaves.contains(id) && !m_writesUnderWay.contains(id))
        m_pendingSearchImages.remove(id);
}

void CaptureLibrary::pin(const QImage &image, const std::optional<QRect> &frame)
{
    if (m_environment.pin)
        m_environment.pin(image, frame);
}

void CaptureLibrary::showHistory()
{
    if (m_environment.showLibraryWindow)
        m_environment.showLibraryWindow();
}

// Export and clipboard.

QString CaptureLibrary::exportDirectory() const
{
    return ExportFolder::path(m_preferences.completeView());
}

ImageFormat CaptureLibrary::screenshotFormat() const
{
    return ScreenshotSettings(m_preferences.completeView()).format;
}

QString CaptureLibrary::uniqueURL(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    const QFileInfo info(name);
    const QString stem = info.completeBaseName();
    const QString extension = info.suffix();
    for (qint64 counter = 2; QFileInfo::exists(candidate); ++counter) {
        candidate = dir.filePath(QStringLiteral("%1 %2").arg(stem).arg(counter)
            + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension));
    }
    return candidate;
}

namespace {

struct ExportOutcome
{
    std::optional<QString> path;
    QString error; // the sentence for the alert when nothing was written
};

// Encodes and writes one export; safe on any thread.
ExportOutcome writeExport(
    const QImage &image, const QByteArray &png, ImageFormat format, const QString &folder, const QString &fileName)
{
    std::optional<QByteArray> data;
    if (format == ImageFormat::png && !png.isEmpty())
        data = png;
    else
        data = ImageEncoder::data(image, format, ImageEncoder::saveAsQuality);
    if (!data)
        return { std::nullopt,
            saveFailure(QFileInfo(folder).fileName(),
                QStringLiteral("The capture could not be encoded as %1.").arg(ImageFormats::title(format))) };
    // The name is taken here, just before the write, so that two exports never pick the same one.
    const QString destination = CaptureLibrary::uniqueURL(folder, fileName);
    // The export folder is not created: a folder that went away is reported.
    const AtomicFile::Result written = QFileInfo(folder).isDir()
        ? AtomicFile::write(destination, *data)
        : AtomicFile::Result { false, QStringLiteral("The folder “%1” doesn’t exist.").arg(folder), false };
    if (!written.ok && !written.replaced)
        return { std::nullopt, saveFailure(QFileInfo(folder).fileName(), written.error) };
    return { destination, {} };
}

} // namespace

std::optional<QString> CaptureLibrary::exportImage(
    const QImage &image, const QDateTime &createdAt, const std::optional<LibraryItem> &item)
{
    const ImageFormat format = ScreenshotSettings(m_preferences.completeView()).format;
    const ExportOutcome outcome = writeExport(
        image, {}, format, exportDirectory(), name(item, createdAt).fileName(ImageFormats::fileExtension(format)));
    if (!outcome.error.isEmpty())
        fail(outcome.error);
    return outcome.path;
}

void CaptureLibrary::exportImageInBackground(const QImage &image, const QByteArray &png, const QDateTime &createdAt,
    const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done)
{
    const ImageFormat format = ScreenshotSettings(m_preferences.completeView()).format;
    const QString folder = exportDirectory();
    // On the writer thread, which the destructor waits for: the name reads the index afresh.
    const QFuture<ExportOutcome> writing
        = QtConcurrent::run(&m_writer, [this, image, png, format, folder, item, createdAt] {
              const QString fileName = name(item, createdAt).fileName(ImageFormats::fileExtension(format));
              return writeExport(image, png, format, folder, fileName);
          });
    whenReady(writing, this, [this, done](const ExportOutcome &outcome) {
        if (!outcome.error.isEmpty())
            fail(outcome.error);
        done(outcome.path);
    });
}

void CaptureLibrary::copyImage(const QImage &image, const QByteArray &png)
{
    if (!png.isEmpty()) {
        QGuiApplication::clipboard()->setMimeData(new EncodedImageMimeData(png));
        return;
    }
    auto *data = new QMimeData;
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
}

QString CaptureLibrary::storedPath(const LibraryItem &item) const
{
    return m_store.filePath(current(item).value_or(item));
}

std::optional<QString> CaptureLibrary::exportFile(const QString &path, const QDateTime &createdAt,
    const std::optional<LibraryItem> &item, const std::optional<CaptureFileName> &captureName)
{
    const CaptureFileName human = captureName ? *captureName : name(item, createdAt);
    const QString folder = exportDirectory();
    const QString destination = uniqueURL(folder, human.fileName(QFileInfo(path).suffix().toLower()));
    const QString source = item ? storedPath(*item) : path;
    AtomicFile::Result written;
    if (source.isEmpty())
        written.error = item ? unavailableFile(m_store, current(*item).value_or(*item))
                             : QStringLiteral("The capture’s file is missing.");
    else if (!QFileInfo(folder).isDir())
        written.error = QStringLiteral("The folder “%1” doesn’t exist.").arg(folder);
    else
        written = copyReplacing(source, destination);
    if (!written.ok && !written.replaced) {
        fail(saveFailure(QFileInfo(folder).fileName(), written.error));
        return std::nullopt;
    }
    return destination;
}

std::optional<QString> CaptureLibrary::saveToExportFolder(const LibraryItem &item)
{
    const std::optional<QString> saved = exportFile(storedPath(item), item.createdAt, item);
    if (saved && m_environment.showSaved)
        m_environment.showSaved(*saved);
    return saved;
}

void CaptureLibrary::exportFileInBackground(
    const LibraryItem &item, bool announce, std::function<void(std::optional<QString>)> done)
{
    const QString folder = exportDirectory();
    // On the writer thread, which the destructor waits for: the record and the name read the index.
    const QFuture<ExportOutcome> copying = QtConcurrent::run(&m_writer, [this, item, folder] {
        const LibraryItem stored = current(item).value_or(item);
        const QString source = m_store.filePath(stored);
        const QString destination
            = uniqueURL(folder, name(item, item.createdAt).fileName(QFileInfo(source).suffix().toLower()));
        AtomicFile::Result written;
        if (source.isEmpty())
            written.error = unavailableFile(m_store, stored);
        else if (!QFileInfo(folder).isDir())
            written.error = QStringLiteral("The folder “%1” doesn’t exist.").arg(folder);
        else
            written = copyReplacing(source, destination);
        if (!written.ok && !written.replaced)
            return ExportOutcome { std::nullopt, saveFailure(QFileInfo(folder).fileName(), written.error) };
        return ExportOutcome { destination, {} };
    });
    whenReady(copying, this, [this, announce, done](const ExportOutcome &outcome) {
        if (!outcome.error.isEmpty())
            fail(outcome.error);
        if (announce && outcome.path && m_environment.showSaved)
            m_environment.showSaved(*outcome.path);
        done(outcome.path);
    });
}

void CaptureLibrary::askToSave(const QImage &image, const QDateTime &createdAt, qreal pixelsPerPoint,
    const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done)
{
    const auto answer = [done](const std::optional<QString> &path) {
        if (done)
            done(path);
    };
    if (!m_environment.chooseImageDestination)
        return answer(std::nullopt);
    const ImageFormat stored = ScreenshotSettings(m_preferences.completeView()).format;
    const auto chosen = m_environment.chooseImageDestination(
        exportDirectory(), name(item, createdAt).stem, SaveAsFormats::fromImageFormat(stored));
    if (!chosen)
        return answer(std::nullopt);
    const auto &[path, format] = *chosen;
    // A large picture takes a while to encode: that and the write wait on the writer, not here.
    const QFuture<ExportOutcome> writing
        = QtConcurrent::run(&m_writer, [image, path = path, format = format, pixelsPerPoint] {
              const std::optional<QByteArray> data = ImageEncoder::saveAsData(image, format, pixelsPerPoint);
              const AtomicFile::Result written = data
                  ? AtomicFile::write(path, *data)
                  : AtomicFile::Result { false, QStringLiteral("The capture could not be encoded."), false };
              if (!written.ok && !written.replaced)
                  return ExportOutcome { std::nullopt, saveFailure(folderName(path), written.error) };
              return ExportOutcome { path, {} };
          });
    whenReady(writing, this, [this, answer](const ExportOutcome &outcome) {
        if (!outcome.error.isEmpty())
            fail(outcome.error);
        answer(outcome.path);
    });
}

void CaptureLibrary::askToSave(const LibraryItem &item, std::function<void(std::optional<QString>)> done)
{
    const auto answer = [done](const std::optional<QString> &path) {
        if (done)
            done(path);
    };
    if (!m_environment.chooseDestination)
        return answer(std::nullopt);
    const LibraryItem stored = current(item).value_or(item);
    const QString extension = QFileInfo(stored.fileName).suffix().toLower();
    const QString target
        = m_environment.chooseDestination(exportDirectory(), name(item, item.createdAt).fileName(extension));
    if (target.isEmpty())
        return answer(std::nullopt);
    // On the writer, after every change queued before it: the record names the file that is copied.
    const QFuture<ExportOutcome> copying = QtConcurrent::run(&m_writer, [this, item, target] {
        const LibraryItem now = current(item).value_or(item);
        const QString source = m_store.filePath(now);
        // The stored file chosen as its own target is already what the user asked for.
        if (!source.isEmpty() && sameFile(source, target))
            return ExportOutcome { target, {} };
        AtomicFile::Result written;
        if (source.isEmpty())
            written.error = unavailableFile(m_store, now);
        else
            written = copyReplacing(source, target);
        if (!written.ok && !written.replaced)
            return ExportOutcome { std::nullopt, saveFailure(folderName(target), written.error) };
        return ExportOutcome { target, {} };
    });
    whenReady(copying, this, [this, answer](const ExportOutcome &outcome) {
        if (!outcome.error.isEmpty())
            fail(outcome.error);
        answer(outcome.path);
    });
}

QString CaptureLibrary::transferFolder() const
{
    if (m_environment.transferFolder)
        return m_environment.transferFolder();
    return Paths::temporaryFolder(QStringLiteral("Lumatrope Transfers"));
}

void CaptureLibrary::clearTransfers()
{
    const QString folder = transferFolder();
    if (folder.isEmpty())
        return;
    const QDir transfers(folder);
    for (const QString &entry : transfers.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QFileInfo info(transfers.filePath(entry));
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

LibraryResult<QString> CaptureLibrary::namedFileForTransfer(const LibraryItem &item)
{
    const LibraryItem stored = current(item).value_or(item);
    const QString source = m_store.filePath(stored);
    const auto failure
        = [](const QString &message) { return LibraryResult<QString>(LibraryStoreError::fileSystem(message)); };
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return failure(unavailableFile(m_store, stored));
    const QString wanted = name(stored, stored.createdAt).fileName(QFileInfo(source).suffix());
    if (QFileInfo(source).fileName() == wanted)
        return source;
    const QString root = transferFolder();
    if (root.isEmpty())
        return failure(QStringLiteral("There is no private temporary folder."));
    const QString folder = QDir(root).filePath(item.id.toString(QUuid::WithoutBraces).toUpper());
    const AtomicFile::Result made = AtomicFile::createFolder(folder);
    if (!made.ok)
        return failure(made.error);
    const QString target = QDir(folder).filePath(wanted);
    const AtomicFile::Result copied = copyReplacing(source, target);
    if (!copied.ok && !copied.replaced)
        return failure(copied.error);
    return target;
}

void CaptureLibrary::copy(const LibraryItem &item)
{
    struct Copied
    {
        std::optional<QString> path;
        QImage picture;
    };
    // The named file may be a copy of a long movie, and a picture is decoded: both on the writer, after
    // every rename queued before, and only the clipboard is set here.
    const QFuture<Copied> preparing = QtConcurrent::run(&m_writer, [this, item] {
        const LibraryResult<QString> file = namedFileForTransfer(item);
        if (!file)
            return Copied {};
        return Copied { file.value(), item.kind == LibraryMediaKind::image ? readImage(file.value()) : QImage() };
    });
    whenReady(preparing, this, [this](const Copied &copied) {
        if (copied.path)
            copyFiles({ *copied.path }, copied.picture);
    });
}

void CaptureLibrary::copyFiles(const QStringList &paths, const QImage &image)
{
    auto *data = new QMimeData;
    if (!image.isNull())
        data->setImageData(image);
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        urls.append(url);
        gnome += '\n' + url.toEncoded();
    }
    if (!urls.isEmpty()) {
        data->setUrls(urls);
        // File managers of GNOME lineage paste files only from their own type.
        data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

void CaptureLibrary::showSavedFiles(const QString &title, const QString &message, const QStringList &paths)
{
    if (m_environment.showSavedFiles)
        m_environment.showSavedFiles(title, message, paths);
    else if (m_environment.notice)
        m_environment.notice(title, message, QStringLiteral("square.and.arrow.down"));
}

void CaptureLibrary::showInFolder(const QList<LibraryItem> &items)
{
    QStringList paths;
    for (const LibraryItem &item : items) {
        const QString path = storedPath(item);
        if (!path.isEmpty())
            paths.append(path);
    }
    if (paths.isEmpty())
        return;
    if (m_environment.reveal)
        m_environment.reveal(paths);
    else
        FileManagerReveal::reveal(paths);
}

// Text captures.

QFuture<QString> CaptureLibrary::recognize(const QImage &image)
{
    if (!m_environment.recognizeText)
        return QtFuture::makeReadyFuture(QString());
    return m_environment.recognizeText(image);
}

void CaptureLibrary::storeOCRText(const QString &text, const LibraryItem &item, std::function<void()> done)
{
    // An edited picture is about to replace the one the text was read from.
    if (m_pendingSaves.contains(item.id)) {
        if (done)
            done();
        return;
    }
    LibraryHistoryStore *store = &m_store;
    const QFuture<bool> storing = QtConcurrent::run(&m_writer, [store, text, item] {
        const LibraryResult<bool> stored = store->updateOCRText(text, item.id, item.fileName);
        return stored && stored.value();
    });
    whenReady(storing, this, [this, done](bool changed) {
        if (changed)
            postDidChange();
        if (done)
            done();
    });
}

QFuture<std::optional<QString>> CaptureLibrary::recognizeText(const LibraryItem &item)
{
    const std::optional<LibraryItem> stored = current(item);
    const QString path = stored ? m_store.filePath(*stored) : QString();
    if (item.kind != LibraryMediaKind::image || path.isEmpty() || !m_environment.recognizeText)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    QPointer<CaptureLibrary> self(this);
    // A large picture takes a while to decode: only the answer comes back to this thread. The text
    // belongs to the file it was read from.
    return QtConcurrent::run([path] { return readImage(path); })
        .then(this,
            [self, read = *stored](const QImage &picture) {
                if (!self || picture.isNull())
                    return QtFuture::makeReadyFuture(std::optional<QString>());
                return self->recognize(picture).then(self.data(), [self, read](const QString &text) {
                    if (self)
                        self->storeOCRText(text, read);
                    return std::optional<QString>(text);
                });
            })
        .unwrap()
        .onFailed([] { return std::optional<QString>(); });
}

void CaptureLibrary::storeOCRTexts(QHash<QUuid, LibraryOCRUpdate> texts)
{
    for (auto it = texts.begin(); it != texts.end();) {
        if (m_pendingSaves.contains(it.key()))
            it = texts.erase(it);
        else
            ++it;
    }
    if (texts.isEmpty())
        return;
    // The records answer the texts from now on, so that the background reader's next pass does not
    // read these pictures again while the batch waits for the writer.
    const quint64 ticket = m_store.expectOCRTexts(texts);
    LibraryHistoryStore *store = &m_store;
    const QFuture<bool> stored = QtConcurrent::run(&m_writer, [store, texts, ticket] {
        pauseForTesting("texts");
        const LibraryResult<int> changed = store->updateOCRTexts(texts, ticket);
        return changed && changed.value() > 0;
    });
    whenReady(stored, this, [this](bool changed) {
        if (changed)
            postDidChange();
    });
}

void CaptureLibrary::showRecognizedText(const QString &text)
{
    if (m_environment.showRecognizedText)
        m_environment.showRecognizedText(text);
}

// Rename, trash, notes and web search.

void CaptureLibrary::rename(const LibraryItem &item)
{
    const std::optional<LibraryItem> stored = current(item);
    if (!stored || !m_environment.askForName)
        return;
    const std::optional<QString> typed = m_environment.askForName(name(stored, stored->createdAt).stem);
    if (!typed)
        return;
    const std::optional<QString> stem = CaptureFileName::cleanedStem(*typed, 160);
    if (!stem)
        return;
    // On the writer thread, after the changes queued before it: a new name links the file into a new
    // revision folder and writes the index.
    LibraryHistoryStore *store = &m_store;
    const QFuture<StoreOutcome> renamed = QtConcurrent::run(
        &m_writer, [store, name = CaptureFileName(*stem, CaptureFileName::Origin::manual), id = stored->id] {
            pauseForTesting("rename");
            return StoreOutcome::of(store->updateCaptureFileName(name, id, std::nullopt));
        });
    whenReady(renamed, this, [this](const StoreOutcome &outcome) {
        if (outcome.error) {
            fail(QStringLiteral("Lumatrope could not rename this capture."), outcome.error);
            return;
        }
        postDidChange();
    });
}

void CaptureLibrary::moveToTrash(const LibraryItem &item, std::function<void(bool trashed)> done)
{
    if (m_environment.cancelSearch)
        m_environment.cancelSearch(item.id);
    struct Trashed
    {
        bool done = false;
        QString problem; // why the file stayed, for the alert
        std::optional<LibraryStoreError> error;
    };
    LibraryHistoryStore *store = &m_store;
    const std::function<bool(const QString &, QString *)> trash = m_environment.trash;
    const QFuture<Trashed> trashing = QtConcurrent::run(&m_writer, [store, trash, id = item.id] {
        pauseForTesting("trash");
        Trashed outcome;
        // The file goes first: a trash that fails keeps both the file and its record.
        if (const std::optional<LibraryItem> stored = currentIn(*store, id)) {
            // A record whose file is reached through a link, or lies outside the library, names a file
            // that is not ours: it stays where it is, and so does the record, shown as damaged.
            const LibraryFileLocation file = store->locate(*stored);
            if (file.isDamaged()) {
                outcome.problem = file.problem;
                return outcome;
            }
            if (file.state == LibraryFileLocation::State::present) {
                QString error;
                if (!(trash ? trash(file.path, &error) : UserTrash::moveToTrash(file.path, &error))) {
                    outcome.problem
                        = error.isEmpty() ? QStringLiteral("The file could not be moved to the trash.") : error;
                    return outcome;
                }
                // An emptied revision folder has nothing left to keep.
                QDir().rmdir(QFileInfo(file.path).absolutePath());
            }
        }
        const LibraryResult<std::optional<QString>> removed = store->removeItem(id);
        if (!removed)
            outcome.error = removed.error();
        outcome.done = removed.ok();
        return outcome;
    });
    whenReady(trashing, this, [this, done](const Trashed &outcome) {
        const QString sentence = QStringLiteral("Lumatrope could not move this capture to the Trash.");
        if (outcome.error)
            fail(sentence, outcome.error);
        else if (!outcome.done)
            fail(sentence + QStringLiteral("\n\n") + outcome.problem);
        else
            postDidChange();
        if (done)
            done(outcome.done);
    });
}

bool CaptureLibrary::setNote(const std::optional<QString> &note, const QUuid &id)
{
    // A note changes with every pause in typing: the index is written on the writer thread, after
    // every change queued before it, while the records answer the new note from now on.
    const quint64 ticket = m_store.expectNote(note, id);
    LibraryHistoryStore *store = &m_store;
    const QFuture<StoreOutcome> stored = QtConcurrent::run(&m_writer, [store, note, id, ticket] {
        pauseForTesting("note");
        return StoreOutcome::of(store->updateNote(note, id, ticket));
    });
    whenReady(stored, this, [this, note, id](const StoreOutcome &outcome) {
        if (outcome.error) {
            Q_EMIT noteNotStored(id, CaptureNote::cleaned(note));
            // The records answer the stored note again.
            postDidChange();
            fail(QStringLiteral("Lumatrope could not save this note."), outcome.error);
            return;
        }
        if (outcome.changed)
            postDidChange();
    });
    return true;
}

bool CaptureLibrary::searchScreenshot(const LibraryItem &item, std::function<void()> onFinish, QWidget *presenting)
{
    if (item.kind != LibraryMediaKind::image)
        return false;
    if (const std::shared_ptr<CaptureEditor> editor = editorFor(item.id))
        return editor->searchScreenshot(std::move(onFinish));
    const QImage picture = m_pendingSearchImages.contains(item.id) ? m_pendingSearchImages.value(item.id) : image(item);
    if (picture.isNull()) {
        fail(QStringLiteral("This screenshot could not be opened."));
        return false;
    }
    if (!m_environment.search)
        return false;
    return m_environment.search(picture, item.id, presenting, std::move(onFinish));
}
