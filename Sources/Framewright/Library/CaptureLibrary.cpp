#include "Framewright/Library/CaptureLibrary.h"

#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightCore/Settings/StoredValues.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Paths/Paths.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString exportDirectoryKey = QStringLiteral("exportDirectory");

QImage readImage(const QString &path)
{
    return MediaReader::readImage(path);
}

} // namespace

CaptureLibrary::CaptureLibrary(
    Environment environment, const PreferencesStore &preferences, const QString &rootPath, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_preferences(preferences), m_store(rootPath)
{
    m_writer.setMaxThreadCount(1);
    // A folder that cannot be made now is made again by the first write.
    (void)m_store.prepare();
}

CaptureLibrary::~CaptureLibrary()
{
    m_writer.waitForDone();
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
    if (m_environment.alert)
        m_environment.alert(text);
}

bool CaptureLibrary::namingByContent() const
{
    return StoredValues::boolean(m_preferences.value(CaptureFileName::automaticTitlesKey)).value_or(false);
}

// Storing and naming.

void CaptureLibrary::saveNamed(const QImage &image, LibraryCaptureSource source, const std::optional<CaptureApp> &app,
    const QDateTime &createdAt, std::function<void(const SavedCapture &)> done)
{
    const bool naming = namingByContent();
    struct Written
    {
        QByteArray png;
        std::optional<LibraryResult<LibraryItem>> added;
    };
    LibraryHistoryStore *store = &m_store;
    QPointer<CaptureLibrary> self(this);
    QtConcurrent::run(&m_writer, [store, image, source, app, createdAt] {
        Written written;
        written.png = ImageEncoder::data(image, ImageFormat::png, 1).value_or(QByteArray());
        if (!written.png.isEmpty())
            written.added = store->addImage(written.png, image.width(), image.height(), source, app, createdAt);
        return written;
    }).then(this, [self, image, app, naming, done](const Written &written) {
        if (!self)
            return;
        if (written.png.isEmpty()) {
            self->fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
            done(SavedCapture {});
            return;
        }
        self->stored(*written.added, written.png, image, app, naming, done);
    });
}

void CaptureLibrary::stored(const LibraryResult<LibraryItem> &added, const QByteArray &png, const QImage &image,
    const std::optional<CaptureApp> &app, bool naming, std::function<void(const SavedCapture &)> done)
{
    if (!added) {
        // The picture must not be lost with the library: it waits in our private folder.
        std::optional<QString> keptAt;
        const QString folder = unsavedFolder();
        if (!folder.isEmpty() && QDir().mkpath(folder)) {
            const QString path = uniqueURL(folder,
                CaptureFileName::dated(QDateTime::currentDateTime(), std::nullopt, QTimeZone::systemTimeZone())
                    .fileName(QStringLiteral("png")));
            if (AtomicFile::write(path, png).ok)
                keptAt = path;
        }
        QString sentence = QStringLiteral("Lumatrope could not save this capture to the library.");
        if (keptAt)
            sentence += QStringLiteral(" It is kept in “%1” until you move it.").arg(*keptAt);
        fail(sentence, added.error());
        done(SavedCapture { std::nullopt, png, keptAt });
        return;
    }
    const LibraryItem item = added.value();
    postDidChange();
    if (!naming) {
        done(SavedCapture { item, png, std::nullopt });
        return;
    }
    if (CaptureFileName::windowTitle(app) || !m_environment.titleLines) {
        done(SavedCapture { finishNaming(item, {}), png, std::nullopt });
        return;
    }
    QPointer<CaptureLibrary> self(this);
    m_environment.titleLines(image).then(this, [self, item, png, done](const QStringList &lines) {
        done(SavedCapture { self ? self->finishNaming(item, lines) : std::nullopt, png, std::nullopt });
    });
}

std::optional<LibraryItem> CaptureLibrary::finishNaming(const LibraryItem &item, const QStringList &lines)
{
    const std::optional<LibraryItem> stored = current(item);
    if (!stored || stored->fileName != item.fileName)
        return std::nullopt;
    const std::optional<QString> title = CaptureFileName::automaticTitle(item.app, lines);
    if (!title)
        return item;
    const CaptureFileName name = CaptureFileName::dated(item.createdAt, title, QTimeZone::systemTimeZone());
    LibraryResult<std::optional<LibraryItem>> renamed = m_store.updateCaptureFileName(name, item.id, item.fileName);
    if (!renamed) {
        SystemLog::warning(QStringLiteral("Capture naming failed; keeping the date and time name."));
        return item;
    }
    postDidChange();
    return renamed.value();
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

bool CaptureLibrary::presentFile(const QString &path, LibraryCaptureSource source)
{
    // A named path may be a pipe or a device that would hang the reader: only a regular file is read.
    if (const std::optional<QString> refused = RegularFile::refusal(path, RegularFile::mediaLimit)) {
        fail(QStringLiteral("Lumatrope could not add this file to the library."),
            LibraryStoreError::fileSystem(*refused));
        return false;
    }
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension != QLatin1String("gif")) {
        const QImage picture = readImage(path);
        if (!picture.isNull()) {
            present(picture, source);
            return true;
        }
    }
    LibraryResult<LibraryItem> added
        = m_store.addMediaFile(path, std::nullopt, source, std::nullopt, QDateTime::currentDateTime());
    if (!added) {
        fail(QStringLiteral("Lumatrope could not add this file to the library."), added.error());
        return false;
    }
    const LibraryItem item = added.value();
    postDidChange();
    QPointer<CaptureLibrary> self(this);
    const auto openNamed = [self](const std::optional<LibraryItem> &named) {
        if (self && named)
            self->openMediaPreview(*named);
    };
    if (namingByContent() && m_environment.mediaTitleLines) {
        m_environment.mediaTitleLines(m_store.filePath(item))
            .then(this, [self, item, openNamed](const QStringList &lines) {
                if (self)
                    openNamed(self->finishNaming(item, lines));
            });
    } else {
        QTimer::singleShot(0, this, [self, item, openNamed] {
            if (self)
                openNamed(self->current(item));
        });
    }
    return true;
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
    if (data && data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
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
    const LibraryResult<QList<LibraryItem>> items = m_store.load();
    if (!items)
        return std::nullopt;
    for (const LibraryItem &stored : items.value()) {
        if (stored.id == item.id)
            return stored;
    }
    return std::nullopt;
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
    if (m_environment.openEditor)
        m_environment.openEditor(image, item);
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
    const std::optional<QString> chosen = StoredValues::text(m_preferences.value(exportDirectoryKey));
    if (chosen && !chosen->isEmpty())
        return QDir::cleanPath(*chosen);
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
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
    QString error; // the sentence for the alert when nothing was written; empty when encoding failed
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
        return {};
    // The name is taken here, just before the write, so that two exports never pick the same one.
    const QString destination = CaptureLibrary::uniqueURL(folder, fileName);
    // The export folder is not created: a folder that went away is reported.
    const AtomicFile::Result written = QFileInfo(folder).isDir()
        ? AtomicFile::write(destination, *data)
        : AtomicFile::Result { false, QStringLiteral("The folder “%1” doesn’t exist.").arg(folder), false };
    if (!written.ok && !written.replaced)
        return { std::nullopt,
            QStringLiteral("Lumatrope could not save to %1.\n\n%2").arg(QFileInfo(folder).fileName(), written.error) };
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
    QPointer<CaptureLibrary> self(this);
    // On the writer thread, which the destructor waits for: the name reads the index afresh.
    QtConcurrent::run(&m_writer, [this, image, png, format, folder, item, createdAt] {
        const QString fileName = name(item, createdAt).fileName(ImageFormats::fileExtension(format));
        return writeExport(image, png, format, folder, fileName);
    }).then(this, [self, done](const ExportOutcome &outcome) {
        if (self && !outcome.error.isEmpty())
            self->fail(outcome.error);
        done(outcome.path);
    });
}

void CaptureLibrary::copyImage(const QImage &image, const QByteArray &png)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    if (!png.isEmpty())
        data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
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
    LibraryHistoryStore *store = &m_store;
    QPointer<CaptureLibrary> self(this);
    QtConcurrent::run(&m_writer, [store, text, item] {
        const LibraryResult<bool> stored = store->updateOCRText(text, item.id, item.fileName);
        return stored && stored.value();
    }).then(this, [self, done](bool changed) {
        if (self && changed)
            self->postDidChange();
        if (done)
            done();
    });
}

void CaptureLibrary::showRecognizedText(const QString &text)
{
    if (m_environment.showRecognizedText)
        m_environment.showRecognizedText(text);
}
