#include "Framewright/StandIns/StandInLibrary.h"

#include "Framewright/StandIns/StandInJournal.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QImageReader>
#include <QTimeZone>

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

QString StandInLibraryController::filePath(const LibraryItem &item) const
{
    return m_store.filePath(current(item).value_or(item));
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

bool StandInLibraryController::presentFile(const QString &path, LibraryCaptureSource source)
{
    m_journal.record(QStringLiteral("library.presentFile %1 %2").arg(LibraryCaptureSources::rawValue(source), path));
    return false;
}

LibraryResult<LibraryItem> StandInLibraryController::addMediaFile(
    const QString &path, LibraryCaptureSource source, const std::optional<CaptureApp> &app, const QDateTime &createdAt)
{
    m_journal.record(QStringLiteral("library.addMediaFile %1 %2").arg(LibraryCaptureSources::rawValue(source), path));
    LibraryResult<LibraryItem> added = m_store.addMediaFile(path, std::nullopt, source, app, createdAt);
    if (added)
        Q_EMIT FramewrightLibraryDidChange();
    return added;
}

void StandInLibraryController::showHistory()
{
    m_journal.record(QStringLiteral("library.showHistory"));
}
