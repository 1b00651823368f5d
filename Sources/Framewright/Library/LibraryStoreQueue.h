#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QDateTime>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <optional>
#include <utility>

// The library's store and the one thread that changes it. Work queued here runs in the order it was
// queued: the index is read, changed and written whole, and a later change of a record must never land
// before an earlier one. The reads below are safe on any thread; they answer from the store's cached
// index, which every write keeps current.
class LibraryStoreQueue
{
public:
    explicit LibraryStoreQueue(const QString &rootPath);
    // Waits for the work under way, so that none is cut short.
    ~LibraryStoreQueue();

    LibraryStoreQueue(const LibraryStoreQueue &) = delete;
    LibraryStoreQueue &operator=(const LibraryStoreQueue &) = delete;

    LibraryHistoryStore &store() { return m_store; }
    const LibraryHistoryStore &store() const { return m_store; }

    // Queues the work on the writer thread.
    template<typename Work> auto run(Work work) { return QtConcurrent::run(&m_writer, std::move(work)); }
    // Waits until the queue is empty or the time is up; whether it emptied.
    bool waitForDone(int milliseconds) { return m_writer.waitForDone(milliseconds); }

    // The record with the identifier as the store holds it now; nothing when absent or unreadable.
    std::optional<LibraryItem> current(const QUuid &id) const;
    std::optional<LibraryItem> current(const LibraryItem &item) const { return current(item.id); }
    // The stored file of the item's current record; empty when it has none.
    QString filePath(const LibraryItem &item) const { return m_store.filePath(current(item).value_or(item)); }
    // The human name of an item, or a dated name without one.
    CaptureFileName name(const std::optional<LibraryItem> &item, const QDateTime &date) const;
    // Why a stored capture's file cannot be handed out: a damaged record says why it is damaged.
    QString unavailableFile(const LibraryItem &item) const;

    // Tests hold the library's background work at a named point to end the program while it is pending.
    static void setPauseHookForTesting(std::function<void(const char *point)> hook);
    static void pauseForTesting(const char *point);

private:
    LibraryHistoryStore m_store;
    QThreadPool m_writer;
};
