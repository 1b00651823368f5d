#include "Framewright/Library/LibraryStoreQueue.h"

#include <QTimeZone>

namespace {

std::function<void(const char *)> &pauseHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

} // namespace

LibraryStoreQueue::LibraryStoreQueue(const QString &rootPath, std::function<void()> published)
    : m_store(rootPath), m_published(std::move(published))
{
    m_writer.setMaxThreadCount(1);
    // The writer's first job: a folder that cannot be made now is made again by the first write. Its
    // snapshot is the first one the making thread knows.
    run([store = &m_store] { (void)store->prepare(); });
}

void LibraryStoreQueue::publishIfChanged()
{
    // A write, or a read that found the file changed (by another copy of the store, or by hand), since
    // the last snapshot. An index that could not be read is read again after every job, until it is
    // mended. The count is taken after the snapshot's own read, which may add to it: only this thread
    // writes.
    if (m_latestChanges == m_store.changeCount() && m_latest.records().ok())
        return;
    m_latest = LibrarySnapshot::read(m_store, m_latest);
    m_latestChanges = m_store.changeCount();
    QMetaObject::invokeMethod(
        &m_receiver, [this, snapshot = m_latest] { adopt(snapshot); }, Qt::QueuedConnection);
}

void LibraryStoreQueue::adopt(const LibrarySnapshot &snapshot)
{
    m_known = snapshot;
    if (m_published)
        m_published();
}

void LibraryStoreQueue::readNow()
{
    adopt(LibrarySnapshot::read(m_store, m_known));
}

LibraryResult<QList<LibraryItem>> LibraryStoreQueue::knownRecords() const
{
    const LibraryResult<QList<LibraryItem>> records = m_known.records();
    if (!records)
        return records;
    return m_store.withExpectedChanges(records.value());
}

std::optional<LibraryItem> LibraryStoreQueue::knownRecord(const QUuid &id) const
{
    const std::optional<LibraryItem> record = m_known.find(id);
    if (!record)
        return std::nullopt;
    return m_store.withExpectedChanges({ *record }).constFirst();
}

CaptureFileName LibraryStoreQueue::knownName(const std::optional<LibraryItem> &item, const QDateTime &date) const
{
    if (!item)
        return CaptureFileName::dated(date, std::nullopt, QTimeZone::systemTimeZone());
    const LibraryItem stored = knownRecord(item->id).value_or(*item);
    if (stored.captureFileName)
        return *stored.captureFileName;
    return CaptureFileName::dated(stored.createdAt, std::nullopt, QTimeZone::systemTimeZone());
}

LibraryStoreQueue::~LibraryStoreQueue()
{
    m_writer.waitForDone();
}

std::optional<LibraryItem> LibraryStoreQueue::current(const QUuid &id) const
{
    const LibraryResult<QList<LibraryItem>> items = m_store.load();
    if (!items)
        return std::nullopt;
    for (const LibraryItem &stored : items.value()) {
        if (stored.id == id)
            return stored;
    }
    return std::nullopt;
}

CaptureFileName LibraryStoreQueue::name(const std::optional<LibraryItem> &item, const QDateTime &date) const
{
    if (!item)
        return CaptureFileName::dated(date, std::nullopt, QTimeZone::systemTimeZone());
    const LibraryItem stored = current(*item).value_or(*item);
    if (stored.captureFileName)
        return *stored.captureFileName;
    return CaptureFileName::dated(stored.createdAt, std::nullopt, QTimeZone::systemTimeZone());
}

QString LibraryStoreQueue::unavailableFile(const LibraryItem &item) const
{
    const LibraryFileLocation file = m_store.locate(item);
    return file.isDamaged() ? file.problem : QStringLiteral("The capture’s file is missing.");
}

void LibraryStoreQueue::setPauseHookForTesting(std::function<void(const char *point)> hook)
{
    pauseHook() = std::move(hook);
}

void LibraryStoreQueue::pauseForTesting(const char *point)
{
    if (pauseHook())
        pauseHook()(point);
}
