#pragma once

#include "FramewrightCore/Library/LibraryCalendar.h"
#include "FramewrightCore/Library/LibrarySearchIndex.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

// Builds the search texts of a library's records on the thread pool once the records are loaded, so the
// first key typed into the search field finds them ready instead of building ten thousand texts on the
// GUI thread. The workers build from copies of the records and hand the texts back to the GUI thread,
// where the index keeps those of records that did not change meanwhile; a pass that leaves records
// unbuilt (they changed, or the day moved on) is followed by another. The threads are its own, so a
// query that waits for a pass never waits behind other work of the program. GUI thread only.
class LibrarySearchPreparation : public QObject
{
    Q_OBJECT

public:
    // The index must outlive this object; `now` gives the moment the texts are read against.
    LibrarySearchPreparation(
        LibrarySearchIndex &index, LibraryCalendar calendar, std::function<QDateTime()> now, QObject *parent = nullptr);
    // A pass still running is told to stop (within one record); its texts are dropped.
    ~LibrarySearchPreparation() override;

    // Starts a pass over the records without a text, unless one is running (it is followed by another
    // when it ends with records left).
    void start();
    // Waits for the running pass, if any, and hands its texts to the index: a query then builds at most
    // the texts of records that changed during the pass.
    void finish();
    bool isRunning() const { return m_running != nullptr; }
    // The threads that build the texts; a test holds them to change records while a pass waits.
    QThreadPool &pool() { return m_pool; }

Q_SIGNALS:
    // A pass ended and its texts are in the index.
    void passEnded();

private:
    using Watcher = QFutureWatcher<LibrarySearchIndex::Built>;
    // Hands the texts of the tasks that have ended to the index, each task's once.
    void adoptReady(Watcher *watcher);
    void take(Watcher *watcher, bool continueAfter);

    LibrarySearchIndex &m_index;
    LibraryCalendar m_calendar;
    std::function<QDateTime()> m_now;
    QPointer<Watcher> m_running;
    // Of the running pass: which tasks' texts the index has, and how many texts it kept.
    QList<bool> m_adopted;
    qsizetype m_kept = 0;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    // Last: destroyed first, it waits for its tasks, which have been told to stop.
    QThreadPool m_pool;
};
