#include "Framewright/Library/LibraryStoreQueue.h"

#include <QTimeZone>

namespace {

std::function<void(const char *)> &pauseHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

} // namespace

LibraryStoreQueue::LibraryStoreQueue(const QString &rootPath) : m_store(rootPath)
{
    m_writer.setMaxThreadCount(1);
    // The writer's first job: a folder that cannot be made now is made again by the first write.
    run([store = &m_store] { (void)store->prepare(); });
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
