#include "Framewright/Library/CaptureLibrary.h"

#include "Framewright/Library/EncodedImageMimeData.h"
#include "Framewright/Library/FileRefusal.h"
#include "Framewright/Library/HandOverFailures.h"
#include "Framewright/Library/RecoveredCaptures.h"
#include "Framewright/Library/SafekeptCaptures.h"
#include "Framewright/Library/UnsavedCaptures.h"

#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Notes/CaptureNote.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ExportFolder.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/FreeFileName.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Desktop/UserTrash.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Media/ImageDecodeBound.h"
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
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <utility>

namespace {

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
    : LibraryController(parent)
    , m_environment(std::move(environment))
    , m_searchGiven(m_environment.search)
    , m_preferences(preferences)
    , m_queue(rootPath, [this] { recordsRead(); })
    , m_export(m_queue, m_alerts, preferences, m_environment.dialogs)
    , m_transfers(m_queue, m_environment.transferFolder)
    , m_texts(m_queue, m_environment.recognizer, [this](const QUuid &id) { return m_pendingSaves.contains(id); })
{
    m_safekeeper.setMaxThreadCount(1);
    connect(&m_alerts, &LibraryAlerts::alertWanted, this, &CaptureLibrary::alertWanted);
    connect(&m_alerts, &LibraryAlerts::savedNoticeWanted, this, &CaptureLibrary::savedNoticeWanted);
    connect(&m_alerts, &LibraryAlerts::savedFilesNoticeWanted, this, &CaptureLibrary::savedFilesNoticeWanted);
    connect(&m_alerts, &LibraryAlerts::revealWanted, this, &CaptureLibrary::revealWanted);
    connect(&m_texts, &LibraryTextStore::recognizedTextWanted, this, &CaptureLibrary::recognizedTextWanted);
    connect(&m_texts, &LibraryTextStore::changed, this, &CaptureLibrary::postDidChange);
    // An item a text capture gave back unread is the background reader's again; it reads after a change.
    connect(&m_texts, &LibraryTextStore::claimGivenBack, this, &CaptureLibrary::postDidChange);
    // Copies handed out by an earlier run are nobody's any more.
    m_queue.run([transfers = &m_transfers] { transfers->clearTransfers(); });
}

CaptureLibrary::~CaptureLibrary()
{
    // The parts' work on the writer refers to them: it ends before any of them goes.
    m_queue.waitForDone(-1);
    m_safekeeper.waitForDone();
    m_encoder.waitForDone();
}

void CaptureLibrary::setPauseHookForTesting(std::function<void(const char *point)> hook)
{
    LibraryStoreQueue::setPauseHookForTesting(std::move(hook));
}

QFuture<QString> CaptureLibrary::safekeep(const QImage &image)
{
    // The start-up sweep brings earlier runs' kept pictures into the library: a picture of this run is
    // kept only once it is done, or the sweep would take it too.
    return QtConcurrent::run(&m_safekeeper, [image, swept = m_swept]() mutable {
        swept.waitForFinished();
        return SafekeptCaptures::keep(image);
    });
}

QFuture<void> CaptureLibrary::sweepLeftovers(std::function<void(const QStringList &recovered)> announce)
{
    // A copy of the store shares the records it reads with the library's own.
    m_swept = m_queue.run([store = m_queue.store()] { return RecoveredCaptures::collect(store); });
    m_sweepPending = true;
    whenReady(m_swept, this, [this, announce = std::move(announce)](const QStringList &recovered) {
        m_sweepPending = false;
        if (announce)
            announce(recovered);
    });
    return m_swept.then([](const QStringList &) {});
}

void CaptureLibrary::finishPendingWrites(QDeadlineTimer deadline)
{
    // An alert now would hold the end of the program until someone answers it: failures are logged.
    m_alerts.setEnding();
    // Open editors hand over what waits for their autosave; its write is immediate.
    for (const std::shared_ptr<CaptureEditor> &editor : std::vector(m_editors))
        editor->savePendingEdits();
    Q_EMIT finishingWrites();
    // Edited pixels still being encoded are at hand: they are encoded and written on the writer, whatever
    // the worker that had them is doing, since its answer would come to an event loop that has ended.
    const QHash<QUuid, PendingSave> pending = std::exchange(m_pendingSaves, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        writeImage(QByteArray(), it->image, it.key(), it->ocrText);
    const bool written
        = m_queue.waitForDone(int(deadline.remainingTime())) && m_safekeeper.waitForDone(int(deadline.remainingTime()));
    if (!written)
        SystemLog::warning(QStringLiteral("Lumatrope ended before the library had written everything."));
}

void CaptureLibrary::stopReaders()
{
    if (m_environment.titles)
        m_environment.titles->stopReading();
}

QString CaptureLibrary::unsavedFolder()
{
    return UnsavedCaptures::folder();
}

void CaptureLibrary::postDidChange()
{
    Q_EMIT FramewrightLibraryDidChange();
}

void CaptureLibrary::recordsRead()
{
    // A change made here signals itself once its job has answered. The reads no change asked for are
    // signalled as they come: the first, unless it found the empty library everyone assumed, and the
    // one after the start-up sweep, which may have listed captures again.
    const bool first = !m_recordsKnown;
    m_recordsKnown = true;
    if (!first && !m_sweepPending)
        return;
    const LibraryResult<QList<LibraryItem>> records = m_queue.known().records();
    if (!first || !records || !records.value().isEmpty())
        Q_EMIT FramewrightLibraryRecordsRead();
}

bool CaptureLibrary::namingByContent() const
{
    return GeneralSettings(m_preferences.completeView()).namesByContent;
}

// Storing and naming.

void CaptureLibrary::saveNamed(const QImage &image, LibraryCaptureSource source, QFuture<std::optional<CaptureApp>> app,
    const QDateTime &createdAt, std::function<void(const SavedCapture &)> done,
    std::function<void(const QByteArray &png)> encoded, QFuture<QString> safekept)
{
    storeImage(image, source, std::move(app), createdAt, std::nullopt, std::move(done), std::move(encoded),
        std::move(safekept));
}

void CaptureLibrary::storeImage(const QImage &image, LibraryCaptureSource source,
    QFuture<std::optional<CaptureApp>> app, const QDateTime &createdAt, const std::optional<CaptureFileName> &name,
    std::function<void(const SavedCapture &)> done, std::function<void(const QByteArray &png)> encoded,
    QFuture<QString> safekept)
{
    // A picture with a name of its own (a file's) keeps it: it is not named by its content.
    const bool naming = !name && namingByContent();
    struct Written
    {
        QByteArray png;
        std::optional<CaptureApp> app;
        std::optional<LibraryResult<LibraryItem>> added;
        std::optional<QString> keptAt;
    };
    LibraryHistoryStore *store = &m_queue.store();
    const QFuture<Written> storing = m_queue.run([store, image, source, app, createdAt, name, encoded, safekept] {
        LibraryStoreQueue::pauseForTesting("store");
        Written written;
        written.png = ImageEncoder::data(image, ImageFormat::png, 1).value_or(QByteArray());
        if (encoded && !written.png.isEmpty()) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [encoded, png = written.png] { encoded(png); }, Qt::QueuedConnection);
        }
        // A lookup not yet begun is run here rather than waited for.
        QFuture<std::optional<CaptureApp>> lookup = app;
        lookup.waitForFinished();
        if (lookup.resultCount() > 0)
            written.app = lookup.result();
        if (!written.png.isEmpty()) {
            written.added
                = store->addImage(written.png, image.width(), image.height(), source, written.app, createdAt, name);
            // Here rather than on the GUI thread: a program that ends before that thread's next turn
            // still leaves the picture somewhere.
            if (!*written.added)
                written.keptAt = UnsavedCaptures::keep(written.png);
            else
                (void)UnsavedCaptures::bringBack(*store); // the library takes captures again
            // The safekeeping copy goes once the picture is held elsewhere; a picture that could not be
            // encoded keeps it, and the next start recovers it.
            if (*written.added || written.keptAt)
                release(safekept);
        }
        return written;
    });
    whenReady(storing, this, [this, image, naming, done](const Written &written) {
        if (written.png.isEmpty()) {
            m_alerts.fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
            done(SavedCapture {});
            return;
        }
        stored(*written.added, written.keptAt, written.png, image, written.app, naming, done);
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
        m_alerts.fail(sentence, added.error());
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
    if (CaptureFileName::windowTitle(app) || !m_environment.titles) {
        finishNaming(item, {}, named);
        return;
    }
    whenReady(m_environment.titles->titleLines(image), this,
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
    LibraryStoreQueue *queue = &m_queue;
    LibraryHistoryStore *store = &m_queue.store();
    // On the writer, after the store of the item itself: a new name links the file into a new
    // revision folder and writes the index.
    const QFuture<Named> naming = m_queue.run([queue, store, item, name] {
        Named named;
        const std::optional<LibraryItem> stored = queue->current(item.id);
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
    present(image, source, std::nullopt);
}

void CaptureLibrary::present(
    const QImage &image, LibraryCaptureSource source, const std::optional<CaptureFileName> &name)
{
    const QDateTime createdAt = QDateTime::currentDateTime();
    QPointer<CaptureLibrary> self(this);
    storeImage(image, source, QtFuture::makeReadyFuture(std::optional<CaptureApp>()), createdAt, name,
        [self, image](const SavedCapture &saved) {
            // The editor opens even when storing failed; it then edits an image outside the library.
            if (self)
                self->openEditor(image, saved.item);
        });
}

LibraryResult<LibraryItem> CaptureLibrary::addMediaFile(
    const QString &path, LibraryCaptureSource source, const std::optional<CaptureApp> &app, const QDateTime &createdAt)
{
    LibraryResult<LibraryItem> added = m_queue.store().addMediaFile(path, std::nullopt, source, app, createdAt);
    if (added) {
        m_queue.readNow();
        postDidChange();
    }
    return added;
}

void CaptureLibrary::addMediaFileInBackground(const QString &path, LibraryCaptureSource source,
    const std::optional<CaptureApp> &app, const QDateTime &createdAt,
    std::function<void(const LibraryResult<LibraryItem> &)> done)
{
    LibraryHistoryStore *store = &m_queue.store();
    // Wrapped, since a future's value must have an empty state.
    using Added = std::optional<LibraryResult<LibraryItem>>;
    const QFuture<Added> moved = m_queue.run(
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
    presentOne(path, source, [this, path, done](const std::optional<QString> &refusal) {
        if (refusal)
            m_alerts.fail(HandOverFailures::text({ { path, *refusal } }, 1));
        if (done)
            done(!refusal);
    });
}

void CaptureLibrary::presentFiles(const QStringList &paths, LibraryCaptureSource source)
{
    // Each answer comes in its own turn; the alert waits for the last, and tells every failure at once.
    struct HandOver
    {
        qsizetype waiting = 0;
        QList<HandOverFailures::Failure> failures;
    };
    auto handOver = std::make_shared<HandOver>();
    handOver->waiting = paths.size();
    const qsizetype handed = paths.size();
    for (const QString &path : paths) {
        presentOne(path, source, [this, handOver, handed, path](const std::optional<QString> &refusal) {
            if (refusal)
                handOver->failures.append({ path, *refusal });
            if (--handOver->waiting == 0 && !handOver->failures.isEmpty())
                m_alerts.fail(HandOverFailures::text(handOver->failures, handed));
        });
    }
}

void CaptureLibrary::presentOne(
    const QString &path, LibraryCaptureSource source, std::function<void(const std::optional<QString> &)> answer)
{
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
        // What a picture's header asks of the memory is weighed before anything is decoded or stored: a
        // GIF is played whole, a picture is decoded here.
        const bool gif = QFileInfo(path).suffix().toLower() == QLatin1String("gif");
        if (!gif)
            read.picture = MediaReader::readImage(path);
        // A file that is no picture (a movie) has no declared size; the library weighs it itself.
        if (const std::optional<QSize> declared = MediaReader::imageSize(path); declared && read.picture.isNull()) {
            const qint64 bound = gif ? ImageDecodeBound::maximumWholePixels : ImageDecodeBound::maximumPixels;
            if (const std::optional<QString> refused = ImageDecodeBound::refusal(declared, bound))
                read.refusal = FileRefusal::unreadablePicture(path, *refused);
        }
        return read;
    });
    // A file keeps its own name in the library ("my invoice.png" stays "my invoice").
    std::optional<CaptureFileName> name;
    if (const std::optional<QString> stem = CaptureFileName::cleanedStem(QFileInfo(path).completeBaseName(), 160))
        name = CaptureFileName(*stem, CaptureFileName::Origin::manual);
    whenReady(reading, this, [this, path, source, name, answer](const Read &read) {
        // A user who chose the file needs to know what is wrong with it, not only that it failed.
        if (read.refusal)
            return answer(*read.refusal);
        if (!read.picture.isNull()) {
            present(read.picture, source, name);
            return answer(std::nullopt);
        }
        struct Added
        {
            std::optional<LibraryResult<LibraryItem>> added;
            QString refusal;
        };
        LibraryHistoryStore *store = &m_queue.store();
        const QFuture<Added> adding = m_queue.run([store, path, source, name] {
            Added outcome {
                store->addMediaFile(path, std::nullopt, source, std::nullopt, QDateTime::currentDateTime(), name), {}
            };
            if (!*outcome.added && outcome.added->error().kind == LibraryStoreError::Kind::unsupportedMediaExtension)
                outcome.refusal = FileRefusal::reason(path, RegularFile::mediaLimit);
            return outcome;
        });
        whenReady(adding, this, [this, answer](const Added &outcome) {
            if (!outcome.added || !*outcome.added) {
                if (!outcome.refusal.isEmpty())
                    return answer(outcome.refusal);
                return answer(outcome.added ? LibraryAlerts::describe(outcome.added->error()) : QString());
            }
            const LibraryItem item = outcome.added->value();
            postDidChange();
            openAdded(item);
            answer(std::nullopt);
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
    if (namingByContent() && m_environment.mediaTitles) {
        whenReady(m_environment.mediaTitles->mediaTitleLines(filePath(item)), this,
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
    if (!m_environment.dialogs)
        return;
    const QString path = m_environment.dialogs->chooseFile();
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
    Q_EMIT noticeWanted(QStringLiteral("Nothing to open"), QStringLiteral("The clipboard has no image or movie."),
        QStringLiteral("doc"));
}

// Looking up and opening.

std::optional<LibraryItem> CaptureLibrary::current(const LibraryItem &item) const
{
    return m_queue.knownRecord(item.id);
}

void CaptureLibrary::imageInBackground(const LibraryItem &item, std::function<void(const QImage &)> done)
{
    // On the writer, so that a revision queued before is the one read. The context is the queue's
    // owner, which goes last.
    whenReady(
        m_queue.run([this, item] { return MediaReader::readImage(m_queue.filePath(item)); }), this, std::move(done));
}

CaptureFileName CaptureLibrary::name(const std::optional<LibraryItem> &item, const QDateTime &date) const
{
    return m_queue.knownName(item, date);
}

void CaptureLibrary::open(const LibraryItem &item)
{
    if (item.kind != LibraryMediaKind::image) {
        openMediaPreview(item);
        return;
    }
    // A 4K picture takes the decoder a tenth of a second: the editor opens once it is read.
    imageInBackground(item, [this, item](const QImage &picture) {
        if (picture.isNull()) {
            m_alerts.fail(QStringLiteral("Lumatrope could not open this image."));
            return;
        }
        openEditor(picture, item);
    });
}

void CaptureLibrary::openMediaPreview(const LibraryItem &item)
{
    Q_EMIT mediaWanted(item, this);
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
    Q_EMIT editorWanted(image, item);
    if (!m_environment.editors)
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
                  && self->m_environment.search->search(picture, presenting, source, std::move(onFinish));
          };
    std::shared_ptr<CaptureEditor> editor = m_environment.editors->makeEditor(image, item, std::move(hooks));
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

void CaptureLibrary::currentPixels(const LibraryItem &item, std::function<void(const std::optional<QImage> &)> done)
{
    if (const std::shared_ptr<CaptureEditor> editor = editorFor(item.id))
        return done(editor->currentPixels());
    if (const auto pending = m_pendingSearchImages.constFind(item.id); pending != m_pendingSearchImages.constEnd())
        return done(*pending);
    imageInBackground(item, [done = std::move(done)](const QImage &stored) {
        done(stored.isNull() ? std::nullopt : std::optional<QImage>(stored));
    });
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
    LibraryHistoryStore *store = &m_queue.store();
    const QFuture<Added> adding = m_queue.run([store, image] {
        const std::optional<QByteArray> png = ImageEncoder::data(image, ImageFormat::png, 1);
        if (!png)
            return Added { false, std::nullopt };
        return Added { true,
            store->addImage(*png, image.width(), image.height(), LibraryCaptureSource::file, std::nullopt,
                QDateTime::currentDateTime()) };
    });
    whenReady(adding, this, [this, done](const Added &outcome) {
        if (!outcome.encoded) {
            m_alerts.fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
        } else if (outcome.added && !*outcome.added) {
            m_alerts.fail(QStringLiteral("Lumatrope could not save this capture."), outcome.added->error());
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
    if (m_environment.search)
        m_environment.search->cancel(id);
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
              LibraryStoreQueue::pauseForTesting("edits");
              return ImageEncoder::data(image, ImageFormat::png, 1);
          });
    whenReady(encoded, this, [this, id, token, image, ocrText](const std::optional<QByteArray> &png) {
        // A newer save, an immediate write or the quit has taken over.
        if (!m_pendingSaves.contains(id) || m_pendingSaves.value(id).token != token)
            return;
        m_pendingSaves.remove(id);
        if (!png) {
            m_alerts.fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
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
    LibraryHistoryStore *store = &m_queue.store();
    // At the end of the program no answer reaches this thread: the writer logs its own failure.
    const bool ending = m_alerts.isEnding();
    const QFuture<Written> written = m_queue.run([store, png, image, id, ocrText, ending] {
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
            m_alerts.fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
        } else if (outcome.error) {
            m_alerts.fail(QStringLiteral("Lumatrope could not save your edits."), outcome.error);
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
    Q_EMIT pinWanted(image, frame);
}

void CaptureLibrary::showHistory()
{
    Q_EMIT libraryWindowWanted();
}

// Rename, trash, notes and web search.

void CaptureLibrary::rename(const LibraryItem &item)
{
    const std::optional<LibraryItem> stored = current(item);
    if (!stored || !m_environment.dialogs)
        return;
    const std::optional<QString> typed = m_environment.dialogs->askForName(name(stored, stored->createdAt).stem);
    if (!typed)
        return;
    const std::optional<QString> stem = CaptureFileName::cleanedStem(*typed, 160);
    if (!stem)
        return;
    // On the writer thread, after the changes queued before it: a new name links the file into a new
    // revision folder and writes the index.
    LibraryHistoryStore *store = &m_queue.store();
    const QFuture<StoreOutcome> renamed
        = m_queue.run([store, name = CaptureFileName(*stem, CaptureFileName::Origin::manual), id = stored->id] {
              LibraryStoreQueue::pauseForTesting("rename");
              return StoreOutcome::of(store->updateCaptureFileName(name, id, std::nullopt));
          });
    whenReady(renamed, this, [this](const StoreOutcome &outcome) {
        if (outcome.error) {
            m_alerts.fail(QStringLiteral("Lumatrope could not rename this capture."), outcome.error);
            return;
        }
        postDidChange();
    });
}

void CaptureLibrary::moveToTrash(const LibraryItem &item, std::function<void(bool trashed)> done)
{
    if (m_environment.search)
        m_environment.search->cancel(item.id);
    struct Trashed
    {
        bool done = false;
        QString problem; // why the file stayed, for the alert
        std::optional<LibraryStoreError> error;
    };
    LibraryStoreQueue *queue = &m_queue;
    LibraryHistoryStore *store = &m_queue.store();
    const std::function<bool(const QString &, QString *)> trash = m_environment.trash;
    const QFuture<Trashed> trashing = m_queue.run([queue, store, trash, id = item.id] {
        LibraryStoreQueue::pauseForTesting("trash");
        Trashed outcome;
        // The file goes first: a trash that fails keeps both the file and its record.
        if (const std::optional<LibraryItem> stored = queue->current(id)) {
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
            m_alerts.fail(sentence, outcome.error);
        else if (!outcome.done)
            m_alerts.fail(sentence + QStringLiteral("\n\n") + outcome.problem);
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
    const quint64 ticket = m_queue.store().expectNote(note, id);
    LibraryHistoryStore *store = &m_queue.store();
    const QFuture<StoreOutcome> stored = m_queue.run([store, note, id, ticket] {
        LibraryStoreQueue::pauseForTesting("note");
        return StoreOutcome::of(store->updateNote(note, id, ticket));
    });
    whenReady(stored, this, [this, note, id](const StoreOutcome &outcome) {
        if (outcome.error) {
            Q_EMIT noteNotStored(id, CaptureNote::cleaned(note));
            // The records answer the stored note again.
            postDidChange();
            m_alerts.fail(QStringLiteral("Lumatrope could not save this note."), outcome.error);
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
    // A search that was given and has gone since still answers: the capture is not searched.
    if (!m_searchGiven)
        return false;
    if (m_pendingSearchImages.contains(item.id))
        return m_environment.search
            && m_environment.search->search(
                m_pendingSearchImages.value(item.id), presenting, item.id, std::move(onFinish));
    // The stored picture is read away from this thread; the search starts once it is there.
    imageInBackground(
        item, [this, id = item.id, window = QPointer<QWidget>(presenting), onFinish](const QImage &picture) {
            const bool started = !picture.isNull() && m_environment.search
                && m_environment.search->search(picture, window.data(), id, onFinish);
            if (picture.isNull())
                m_alerts.fail(QStringLiteral("This screenshot could not be opened."));
            if (!started && onFinish)
                onFinish();
        });
    return true;
}

// The parts the library hands its work to.

void CaptureLibrary::showSavedFiles(const QString &title, const QString &message, const QStringList &paths)
{
    m_alerts.showSavedFiles(title, message, paths);
}

void CaptureLibrary::showInFolder(const QList<LibraryItem> &items)
{
    QStringList paths;
    for (const LibraryItem &item : items) {
        const QString path = filePath(item);
        if (!path.isEmpty())
            paths.append(path);
    }
    m_alerts.reveal(paths);
}
