#include "Framewright/Library/CaptureLibrary.h"

#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightCore/Settings/StoredValues.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Notifier/Notifier.h"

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

namespace {

const QString libraryDidChange = QStringLiteral("FramewrightLibraryDidChange");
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
    // A folder that cannot be made now is made again by the first write.
    (void)m_store.prepare();
}

QString CaptureLibrary::describe(const LibraryStoreError &error)
{
    switch (error.kind) {
    case LibraryStoreError::Kind::unsupportedMediaExtension:
        return QStringLiteral("The operation couldn’t be completed.");
    case LibraryStoreError::Kind::damagedIndex:
        return QStringLiteral("The library’s index is damaged. It was left as it is.");
    case LibraryStoreError::Kind::fileSystem:
    case LibraryStoreError::Kind::encoding:
        break;
    }
    return error.message;
}

void CaptureLibrary::postDidChange()
{
    Notifier::shared().post(libraryDidChange);
}

void CaptureLibrary::fail(const QString &sentence, const std::optional<LibraryStoreError> &error)
{
    if (m_environment.alert)
        m_environment.alert(error ? sentence + QStringLiteral("\n\n") + describe(*error) : sentence);
}

bool CaptureLibrary::namingByContent() const
{
    return StoredValues::boolean(m_preferences.value(CaptureFileName::automaticTitlesKey)).value_or(false);
}

// Storing and naming.

void CaptureLibrary::saveNamed(const QImage &image, LibraryCaptureSource source, const std::optional<CaptureApp> &app,
    const QDateTime &createdAt, std::function<void(std::optional<LibraryItem>)> done)
{
    const bool naming = namingByContent();
    const std::optional<QByteArray> png = ImageEncoder::data(image, ImageFormat::png, 1);
    if (!png) {
        fail(QStringLiteral("Lumatrope could not encode this capture as PNG."));
        done(std::nullopt);
        return;
    }
    LibraryResult<LibraryItem> added = m_store.addImage(*png, image.width(), image.height(), source, app, createdAt);
    if (!added) {
        fail(QStringLiteral("Lumatrope could not save this capture."), added.error());
        done(std::nullopt);
        return;
    }
    const LibraryItem item = added.value();
    postDidChange();
    if (!naming) {
        done(item);
        return;
    }
    if (CaptureFileName::windowTitle(app) || !m_environment.titleLines) {
        done(finishNaming(item, {}));
        return;
    }
    QPointer<CaptureLibrary> self(this);
    m_environment.titleLines(image).then(this,
        [self, item, done](const QStringList &lines) { done(self ? self->finishNaming(item, lines) : std::nullopt); });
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
    saveNamed(image, source, std::nullopt, createdAt, [self, image](std::optional<LibraryItem> item) {
        // The editor opens even when storing failed; it then edits an image outside the library.
        if (self)
            self->openEditor(image, item);
    });
}

bool CaptureLibrary::presentFile(const QString &path, LibraryCaptureSource source)
{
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

std::optional<QString> CaptureLibrary::exportImage(
    const QImage &image, const QDateTime &createdAt, const std::optional<LibraryItem> &item)
{
    const ImageFormat format = ScreenshotSettings(m_preferences.completeView()).format;
    const std::optional<QByteArray> data = ImageEncoder::data(image, format, ImageEncoder::saveAsQuality);
    if (!data)
        return std::nullopt;
    const QString folder = exportDirectory();
    const QString destination = uniqueURL(folder, name(item, createdAt).fileName(ImageFormats::fileExtension(format)));
    // The export folder is not created: a folder that went away is reported.
    const AtomicFile::Result written = QFileInfo(folder).isDir()
        ? AtomicFile::write(destination, *data)
        : AtomicFile::Result { false, QStringLiteral("The folder “%1” doesn’t exist.").arg(folder), false };
    if (!written.ok && !written.replaced) {
        fail(QStringLiteral("Lumatrope could not save to %1.\n\n%2").arg(QFileInfo(folder).fileName(), written.error));
        return std::nullopt;
    }
    return destination;
}

void CaptureLibrary::copyImage(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

// Text captures.

QFuture<QString> CaptureLibrary::recognize(const QImage &image)
{
    if (!m_environment.recognizeText)
        return QtFuture::makeReadyFuture(QString());
    return m_environment.recognizeText(image);
}

void CaptureLibrary::storeOCRText(const QString &text, const LibraryItem &item)
{
    LibraryResult<bool> stored = m_store.updateOCRText(text, item.id, item.fileName);
    if (stored && stored.value())
        postDidChange();
}

void CaptureLibrary::showRecognizedText(const QString &text)
{
    if (m_environment.showRecognizedText)
        m_environment.showRecognizedText(text);
}
