#include "Framewright/Library/LibrarySearchPreparation.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// Records per task: small enough that the pool's threads share the library between them and that a
// cancelled pass ends within a few milliseconds, large enough that a task costs more than its handing on.
constexpr qsizetype recordsPerTask = 256;

} // namespace

LibrarySearchPreparation::LibrarySearchPreparation(
    LibrarySearchIndex &index, LibraryCalendar calendar, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent)
    , m_index(index)
    , m_calendar(std::move(calendar))
    , m_now(std::move(now))
    , m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    // One processor is left to the GUI thread, which is painting the window's first tiles meanwhile.
    m_pool.setMaxThreadCount(std::max(QThread::idealThreadCount() - 1, 1));
}

LibrarySearchPreparation::~LibrarySearchPreparation()
{
    // The tasks hold copies only: told to stop, they end after their record, the pool waits for that,
    // and the watcher, a child, goes with this object before it could deliver.
    m_cancelled->store(true);
    if (m_running)
        m_running->future().cancel();
}

void LibrarySearchPreparation::start()
{
    if (m_running)
        return;
    m_index.setNow(m_now ? m_now() : QDateTime::currentDateTime());
    const LibrarySearchIndex::Batch unbuilt = m_index.unbuilt();
    if (unbuilt.items.isEmpty())
        return;
    QList<LibrarySearchIndex::Batch> tasks;
    for (qsizetype from = 0; from < unbuilt.items.size(); from += recordsPerTask)
        tasks.append({ unbuilt.items.mid(from, recordsPerTask), unbuilt.now });
    m_adopted = QList<bool>(tasks.size(), false);
    m_kept = 0;
    auto *watcher = new Watcher(this);
    // Each task's texts are handed over as it ends: a few hundred at a time keep every turn of the
    // GUI thread short, where the whole library's at once would hold it for a frame or more.
    connect(watcher, &Watcher::resultsReadyAt, this, [this, watcher] { adoptReady(watcher); });
    connect(watcher, &Watcher::finished, this, [this, watcher] { take(watcher, true); });
    watcher->setFuture(QtConcurrent::mapped(&m_pool, std::move(tasks),
        [calendar = m_calendar, cancelled = m_cancelled](const LibrarySearchIndex::Batch &task) {
            return LibrarySearchIndex::build(task, calendar, [&cancelled] { return cancelled->load(); });
        }));
    m_running = watcher;
}

void LibrarySearchPreparation::finish()
{
    if (!m_running)
        return;
    Watcher *watcher = m_running;
    watcher->future().waitForFinished();
    take(watcher, false);
}

void LibrarySearchPreparation::adoptReady(Watcher *watcher)
{
    if (watcher != m_running)
        return;
    const QFuture<LibrarySearchIndex::Built> future = watcher->future();
    for (int i = 0; i < m_adopted.size(); ++i) {
        if (!m_adopted.at(i) && future.isResultReadyAt(i)) {
            m_adopted[i] = true;
            m_kept += m_index.adopt(future.resultAt(i));
        }
    }
}

void LibrarySearchPreparation::take(Watcher *watcher, bool continueAfter)
{
    if (watcher != m_running)
        return;
    adoptReady(watcher);
    m_running = nullptr;
    watcher->deleteLater();
    const qsizetype kept = m_kept;
    Q_EMIT passEnded();
    // Records that changed during the pass still lack a text. A pass that kept nothing is not repeated:
    // the day moved on under it, and a query builds what it needs.
    if (continueAfter && kept > 0 && m_index.unbuiltCount() > 0)
        start();
}
