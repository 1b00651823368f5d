#pragma once

#include "FramewrightCore/Library/LibraryCalendar.h"
#include "FramewrightCore/Library/LibrarySearchIndex.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

// Builds the search texts of a library's records on the thread pool once the records are loaded, so the
// first key typed into the search field finds them ready instead of building ten thousand texts on the
// GUI thread. A pass cuts the records without a text into parts that the pool's threads take one after
// the other. A query that comes while the pass runs builds the parts nobody has begun on the GUI thread
// beside them, and then builds again the parts still under way, so it never waits on threads that get
// no processor: all at once when they are few (finish()), else one part a turn of the event loop
// until the pass ends (hurry()).
// The workers build from copies of the records and hand the texts back to the GUI thread, where the
// index keeps those of records that did not change meanwhile; a pass that leaves records unbuilt (they
// changed) is followed by another. The threads are the preparation's own, so a pass never waits behind
// other work of the program. GUI thread only.
class LibrarySearchPreparation : public QObject
{
    Q_OBJECT

public:
    // The index must outlive this object.
    LibrarySearchPreparation(LibrarySearchIndex &index, LibraryCalendar calendar, QObject *parent = nullptr);
    // A pass still running is told to stop (within one record) and waited for; its texts are dropped.
    ~LibrarySearchPreparation() override;

    // Starts a pass over the records without a text, unless one is running (it is followed by another
    // when it ends with records left).
    void start();
    // Builds the parts of the running pass that no thread has begun on this thread, and again those
    // under way, and hands every text to the index: a query then builds at most the texts of records
    // that changed during the pass.
    void finish();
    // Builds the running pass's parts that no thread has begun on this thread, then again those under
    // way, one part a turn of the event loop: a query that waits for the pass gets it soon without
    // holding the thread for long.
    void hurry();
    bool isRunning() const { return m_pass != nullptr; }
    // The records of the running pass that no thread has begun.
    qsizetype unbegun() const;
    // The threads that build the texts; a test holds them to change records while a pass waits.
    QThreadPool &pool() { return m_pool; }
    // Runs on a worker as it begins each part, from the next pass on; a test holds a part under way
    // with it.
    void setWorkerPartBeginningForTesting(std::function<void()> beginning)
    {
        m_workerPartBeginning = std::move(beginning);
    }

Q_SIGNALS:
    // A pass ended and its texts are in the index.
    void passEnded();

private:
    struct Pass;
    // Hands the texts of the parts that have ended to the index, each part's once; ends the pass when
    // every part is in.
    void adoptEnded(bool continueAfter);
    void buildOnePartLater(const std::shared_ptr<Pass> &pass);

    LibrarySearchIndex &m_index;
    LibraryCalendar m_calendar;
    std::shared_ptr<Pass> m_pass;
    std::function<void()> m_workerPartBeginning;
    QThreadPool m_pool;
};
