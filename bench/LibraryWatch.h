#pragma once

// The moments the library's index is written, each stamped as the kernel reports it (inotify) with the
// number of records it then holds. The program writes its index whole to a temporary file and renames
// it into place once the capture's file is stored, so a new record in the index is a PNG in the library.
// Polling the index from a benchmark would cost a read and a parse per look and blur the moment.

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Support/ProgramDriver.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LibraryWatch
{
public:
    struct Write
    {
        qint64 at = 0; // CLOCK_MONOTONIC ns
        qsizetype records = 0;
    };

    // The library's folder is made here when the program has not made it yet.
    explicit LibraryWatch(const QString &root) : m_root(root)
    {
        QDir().mkpath(root);
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0
            || ::inotify_add_watch(m_inotify, QFile::encodeName(root).constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
            return;
        m_thread = std::thread([this] { watch(); });
    }
    ~LibraryWatch()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_inotify >= 0)
            ::close(m_inotify);
    }

    bool isWatching() const { return m_thread.joinable(); }

    // The first write at or after the moment given whose index holds more than `records` records, or 0.
    qint64 firstWriteSince(qint64 since, qsizetype records) const
    {
        std::lock_guard lock(m_mutex);
        for (const Write &write : m_writes) {
            if (write.at >= since && write.records > records)
                return write.at;
        }
        return 0;
    }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[4096];
        pollfd watched { m_inotify, POLLIN, 0 };
        while (!m_stopping) {
            if (::poll(&watched, 1, 50) <= 0)
                continue;
            const qint64 at = ProgramDriver::monotonicNs();
            bool index = false;
            for (;;) {
                const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
                if (length <= 0)
                    break;
                for (ssize_t offset = 0; offset < length;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                    if (event->len && std::strcmp(event->name, "history.json") == 0)
                        index = true;
                    offset += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            if (!index)
                continue;
            // Counted after the stamp: the reading is this process's time, not the program's.
            const qsizetype records = ProgramDriver::records(m_root).size();
            std::lock_guard lock(m_mutex);
            m_writes.push_back({ at, records });
        }
    }

    QString m_root;
    int m_inotify = -1;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    std::vector<Write> m_writes;
};
