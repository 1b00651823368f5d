#include "Framewright/StandIns/StandInLibrary.h"

#include "Framewright/StandIns/StandInJournal.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QImageReader>
#include <QTimeZone>
#include <QtConcurrent>

StandInLibraryController::StandInLibraryController(StandInJournal &journal, const QString &rootPath)
    : m_journal(journal), m_store(rootPath)
{ }

std::optional<LibraryItem> StandInLibraryController::current(const LibraryItem &item) const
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

LibraryFileLocation StandInLibraryController::location(const LibraryItem &item) const
{
    return m_store.locate(current(item).value_or(item));
}

CaptureFileName StandInLibraryController::name(const std::optional<LibraryItem> &item, const QDateTime &date) const
{
    if (item && item->captureFileName)
        return *item->captureFileName;
    return CaptureFileName::dated(item ? item->createdAt : date, std::nullopt, QTimeZone::systemTimeZone());
}

QImage StandInLibraryController::image(const LibraryItem &item) const
{
    const QString path = filePath(item);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

void StandInLibraryController::imageInBackground(const LibraryItem &item, std::function<void(const QImage &)> done)
{
    whenReady(QtConcurrent::run([this, item] { return image(item); }), this, std::move(done));
}

void StandInLibraryController::openClipboard()
{
    m_journal.record(QStringLiteral("library.openClipboard"));
}

void StandInLibraryController::openEditor(const QImage &, const std::optional<LibraryItem> &item)
{
    m_journal.record(QStringLiteral("library.openEditor %1").arg(item ? item->fileName : QStringLiteral("none")));
}

void StandInLibraryController::openFile()
{
    m_journal.record(QStringLiteral("library.openFile"));
}

void StandInLibraryController::pin(const QImage &image, const std::optional<QRect> &frame)
{
    m_journal.record(QStringLiteral("library.pin %1x%2 frame=%3")
                         .arg(image.width())
                         .arg(image.height())
                         .arg(frame ? QStringLiteral("given") : QStringLiteral("none")));
}

void StandInLibraryController::presentFile(
    const QString &path, LibraryCaptureSource source, std::function<void(bool)> done)
{
    m_journal.record(QStringLiteral("library.presentFile %1 %2").arg(LibraryCaptureSources::rawValue(source), path));
    if (done)
        done(false);
}

void StandInLibraryController::presentFiles(const QStringList &paths, LibraryCaptureSource source)
{
    for (const QString &path : paths)
        presentFile(path, source, {});
}

void StandInLibraryController::addMediaFileInBackground(const QString &path, LibraryCaptureSource source,
    const std::optional<CaptureApp> &app, const QDateTime &createdAt,
    std::function<void(const LibraryResult<LibraryItem> &)> done)
{
    m_journal.record(QStringLiteral("library.addMediaFile %1 %2").arg(LibraryCaptureSources::rawValue(source), path));
    using Added = std::optional<LibraryResult<LibraryItem>>;
    LibraryHistoryStore store = m_store;
    whenReady(QtConcurrent::run([store, path, source, app, createdAt]() mutable {
        return Added(store.moveMediaFile(path, source, app, createdAt));
    }),
        this, [this, done](const Added &added) {
            const LibraryResult<LibraryItem> result = added
                ? *added
                : LibraryResult<LibraryItem>(LibraryStoreError::fileSystem(QStringLiteral("Cancelled.")));
            if (result)
                Q_EMIT FramewrightLibraryDidChange();
            done(result);
        });
}

void StandInLibraryController::exportBatchInBackground(
    QList<ExportJob> jobs, std::function<void(const ExportResults &)> done)
{
    whenReady(QtConcurrent::run([jobs = std::move(jobs), folder = exportDirectory(), format = screenshotFormat(),
                                    io = batchIo] { return ExportBatch::write(jobs, folder, format, io); }),
        this, std::move(done));
}

void StandInLibraryController::showHistory()
{
    m_journal.record(QStringLiteral("library.showHistory"));
}
