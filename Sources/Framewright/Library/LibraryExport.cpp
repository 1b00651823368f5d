#include "Framewright/Library/LibraryExport.h"

#include "Framewright/Library/ExportBatch.h"
#include "Framewright/Library/LibraryAlerts.h"
#include "Framewright/Library/LibraryDialogs.h"
#include "Framewright/Library/LibraryFileCopy.h"
#include "Framewright/Library/LibraryStoreQueue.h"

#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ExportFolder.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"
#include "FramewrightCore/Storage/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

using LibraryFileCopy::copyReplacing;
using LibraryFileCopy::folderName;
using LibraryFileCopy::sameFile;
using LibraryFileCopy::saveFailure;

LibraryExport::LibraryExport(LibraryStoreQueue &queue, const LibraryAlerts &alerts, const PreferencesStore &preferences,
    LibraryDialogs *dialogs, QObject *parent)
    : QObject(parent), m_queue(queue), m_alerts(alerts), m_preferences(preferences), m_dialogs(dialogs)
{ }

QString LibraryExport::exportDirectory() const
{
    return ExportFolder::path(m_preferences.completeView());
}

ImageFormat LibraryExport::screenshotFormat() const
{
    return ScreenshotSettings(m_preferences.completeView()).format;
}

namespace {

struct ExportOutcome
{
    std::optional<QString> path;
    QString error; // the sentence for the alert when nothing was written
};

ExportOutcome outcomeOf(const ExportResult &written, const QString &folder)
{
    if (!written.path)
        return { std::nullopt, saveFailure(QFileInfo(folder).fileName(), written.error) };
    return { written.path, {} };
}

// Encodes and writes one export as a batch's picture is written; safe on any thread.
ExportOutcome writeExport(
    const QImage &image, const QByteArray &png, ImageFormat format, const QString &folder, const QString &fileName)
{
    return outcomeOf(
        ExportBatch::writeImage(image, png, folder, fileName, format, ExportBatch::Io::standard()), folder);
}

// Alerts a failure, then answers the path written; `done` may be empty.
void answerWhenWritten(QObject *context, const LibraryAlerts &alerts, const QFuture<ExportOutcome> &writing,
    std::function<void(std::optional<QString>)> done)
{
    whenReady(writing, context, [&alerts, done = std::move(done)](const ExportOutcome &outcome) {
        if (!outcome.error.isEmpty())
            alerts.fail(outcome.error);
        if (done)
            done(outcome.path);
    });
}

void cancelled(const std::function<void(std::optional<QString>)> &done)
{
    if (done)
        done(std::optional<QString>());
}

} // namespace

void LibraryExport::exportImageInBackground(const QImage &image, const QByteArray &png, const QDateTime &createdAt,
    const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done)
{
    const ImageFormat format = ScreenshotSettings(m_preferences.completeView()).format;
    const QString folder = exportDirectory();
    // On the writer thread, which the destructor waits for: the name reads the index afresh.
    const QFuture<ExportOutcome> writing = m_queue.run([this, image, png, format, folder, item, createdAt] {
        const QString fileName = m_queue.name(item, createdAt).fileName(ImageFormats::fileExtension(format));
        return writeExport(image, png, format, folder, fileName);
    });
    answerWhenWritten(this, m_alerts, writing, std::move(done));
}

void LibraryExport::exportBatchInBackground(QList<ExportJob> jobs, std::function<void(const ExportResults &)> done)
{
    const QString folder = exportDirectory();
    const ImageFormat format = screenshotFormat();
    // On the writer thread, which the destructor waits for: a stored file named by a change queued
    // before is written by then.
    whenReady(m_queue.run([jobs = std::move(jobs), folder, format] {
        return ExportBatch::write(jobs, folder, format, ExportBatch::Io::standard());
    }),
        this, std::move(done));
}

void LibraryExport::exportFileInBackground(
    const LibraryItem &item, bool announce, std::function<void(std::optional<QString>)> done)
{
    const QString folder = exportDirectory();
    // On the writer thread, which the destructor waits for: the record and the name read the index.
    const QFuture<ExportOutcome> copying = m_queue.run([this, item, folder] {
        const LibraryItem stored = m_queue.current(item).value_or(item);
        const QString source = m_queue.store().filePath(stored);
        const QString fileName = m_queue.name(item, item.createdAt).fileName(QFileInfo(source).suffix().toLower());
        if (source.isEmpty())
            return outcomeOf({ std::nullopt, ExportResult::Failure::missing, m_queue.unavailableFile(stored) }, folder);
        ExportBatch::Io io = ExportBatch::Io::standard();
        io.copyFile = copyReplacing;
        return outcomeOf(ExportBatch::copyFile(source, folder, fileName, io), folder);
    });
    answerWhenWritten(this, m_alerts, copying, [this, announce, done](const std::optional<QString> &path) {
        if (announce && path)
            m_alerts.showSaved(*path);
        done(path);
    });
}

void LibraryExport::askToSave(const QImage &image, const QDateTime &createdAt, qreal pixelsPerPoint,
    const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done)
{
    if (!m_dialogs)
        return cancelled(done);
    const ImageFormat stored = ScreenshotSettings(m_preferences.completeView()).format;
    const auto chosen = m_dialogs->chooseImageDestination(
        exportDirectory(), m_queue.knownName(item, createdAt).stem, SaveAsFormats::fromImageFormat(stored));
    if (!chosen)
        return cancelled(done);
    const auto &[path, format] = *chosen;
    // A large picture takes a while to encode: that and the write wait on the writer, not here.
    const QFuture<ExportOutcome> writing = m_queue.run([image, path = path, format = format, pixelsPerPoint] {
        const std::optional<QByteArray> data = ImageEncoder::saveAsData(image, format, pixelsPerPoint);
        const AtomicFile::Result written = data
            ? AtomicFile::write(path, *data)
            : AtomicFile::Result { false, QStringLiteral("The capture could not be encoded."), false };
        if (!written.ok && !written.replaced)
            return ExportOutcome { std::nullopt, saveFailure(folderName(path), written.error) };
        return ExportOutcome { path, {} };
    });
    answerWhenWritten(this, m_alerts, writing, std::move(done));
}

void LibraryExport::askToSave(const LibraryItem &item, std::function<void(std::optional<QString>)> done)
{
    if (!m_dialogs)
        return cancelled(done);
    const LibraryItem stored = m_queue.knownRecord(item.id).value_or(item);
    const QString extension = QFileInfo(stored.fileName).suffix().toLower();
    const QString target
        = m_dialogs->chooseDestination(exportDirectory(), m_queue.knownName(item, item.createdAt).fileName(extension));
    if (target.isEmpty())
        return cancelled(done);
    // On the writer, after every change queued before it: the record names the file that is copied.
    const QFuture<ExportOutcome> copying = m_queue.run([this, item, target] {
        const LibraryItem now = m_queue.current(item).value_or(item);
        const QString source = m_queue.store().filePath(now);
        // The stored file chosen as its own target is already what the user asked for.
        if (!source.isEmpty() && sameFile(source, target))
            return ExportOutcome { target, {} };
        AtomicFile::Result written;
        if (source.isEmpty())
            written.error = m_queue.unavailableFile(now);
        else
            written = copyReplacing(source, target);
        if (!written.ok && !written.replaced)
            return ExportOutcome { std::nullopt, saveFailure(folderName(target), written.error) };
        return ExportOutcome { target, {} };
    });
    answerWhenWritten(this, m_alerts, copying, std::move(done));
}

QString LibraryExport::exportName(const std::optional<LibraryItem> &item, const QString &extension, bool edited) const
{
    const QDateTime date = item ? item->createdAt : QDateTime::currentDateTime();
    CaptureFileName captureName = m_queue.knownName(item, date);
    // A title read from the content no longer describes edited pixels.
    if (edited && captureName.origin == CaptureFileName::Origin::automatic)
        captureName = captureName.withoutAutomaticTitle();
    return captureName.fileName(extension);
}
