#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibrarySnapshot.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <optional>
#include <utility>

// The library's store and the one thread that changes it. Work queued here runs in the order it was
// queued: the index is read, changed and written whole, and a later change of a record must never land
// before an earlier one.
//
// The thread that made the queue (the GUI thread) knows the records from memory: after each job that
// changed the index, and once at the start, the writer reads the records and where their files lie
// into a snapshot and hands it over before the job's own answer arrives, so that whoever hears of a
// change finds it in known(). That thread never reads the index itself. The store's reads further
// down look at the disk: they are for the writer's jobs.
class LibraryStoreQueue
{
public:
    // `published` runs on the making thread each time a new snapshot has come.
    explicit LibraryStoreQueue(const QString &rootPath, std::function<void()> published = {});
    // Waits for the work under way, so that none is cut short.
    ~LibraryStoreQueue();

    LibraryStoreQueue(const LibraryStoreQueue &) = delete;
    LibraryStoreQueue &operator=(const LibraryStoreQueue &) = delete;

    LibraryHistoryStore &store() { return m_store; }
    const LibraryHistoryStore &store() const { return m_store; }

    // Queues the work on the writer thread.
    template<typename Work> auto run(Work work)
    {
        return QtConcurrent::run(&m_writer, [this, work = std::move(work)]() mutable {
            const Publishing publishing(*this);
            return work();
        });
    }
    // Waits until the queue is empty or the time is up; whether it emptied.
    bool waitForDone(int milliseconds) { return m_writer.waitForDone(milliseconds); }

    // The records as the writer read them last, with the notes and texts expected since in place; on the
    // making thread only. Before the first read has come, no record and no error.
    const LibrarySnapshot &known() const { return m_known; }
    LibraryResult<QList<LibraryItem>> knownRecords() const;
    std::optional<LibraryItem> knownRecord(const QUuid &id) const;
    // The human name of an item from the known records, or a dated name without one.
    CaptureFileName knownName(const std::optional<LibraryItem> &item, const QDateTime &date) const;
    // Whether the first read has come.
    bool isKnown() const { return m_known.isRead(); }
    // Reads a snapshot on the calling thread at once, for a change made outside the queue.
    void readNow();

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
    // Hands a new snapshot to the making thread when the job it stands in has changed the index.
    class Publishing
    {
    public:
        explicit Publishing(LibraryStoreQueue &queue) : m_queue(queue) { }
        ~Publishing() { m_queue.publishIfChanged(); }
        Publishing(const Publishing &) = delete;
        Publishing &operator=(const Publishing &) = delete;

    private:
        LibraryStoreQueue &m_queue;
    };
    // On the writer.
    void publishIfChanged();
    void adopt(const LibrarySnapshot &snapshot);

    LibraryHistoryStore m_store;
    std::function<void()> m_published;
    // Lives on the making thread: what the writer hands over is delivered to it there.
    QObject m_receiver;
    LibrarySnapshot m_known; // the making thread's
    // The writer's: the last snapshot read, and the store's count of changes it was read at.
    LibrarySnapshot m_latest;
    std::optional<quint64> m_latestChanges;
    QThreadPool m_writer;
};
