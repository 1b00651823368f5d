#include "Framewright/Library/LibrarySearchPreparation.h"

#include <QMutex>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Records per part: small enough that a query waiting for the parts under way waits a millisecond or
// two and that a cancelled pass ends at once, large enough that a part costs more than its handing on.
constexpr qsizetype recordsPerPart = 128;

} // namespace

// One pass, shared by the GUI thread and the workers: the records to build, which part is next to be
// taken, and the texts of the parts that have ended.
struct LibrarySearchPreparation::Pass
{
    Pass(QList<LibraryItem> records, LibraryCalendar ownCalendar)
        : items(std::move(records))
        , calendar(std::move(ownCalendar))
        , parts((items.size() + recordsPerPart - 1) / recordsPerPart)
        , partEnded(size_t(parts))
        , built(size_t(parts))
    { }

    // Builds the next part no thread has taken; false when none is left.
    bool buildNext(const std::function<void()> &beginning = {})
    {
        const qsizetype part = next.fetch_add(1);
        if (part >= parts)
            return false;
        if (beginning)
            beginning();
        build(part);
        return true;
    }

    // Builds again, on the calling thread, a part that a worker has taken and not ended; the worker's
    // answer is then dropped. False when every part taken has ended.
    bool buildOneUnderWay()
    {
        const qsizetype taken = std::min(next.load(), parts);
        for (qsizetype part = 0; part < taken; ++part) {
            bool under;
            {
                QMutexLocker lock(&mutex);
                under = !partEnded[size_t(part)];
            }
            if (under) {
                build(part);
                return true;
            }
        }
        return false;
    }

    // The first answer for a part is kept.
    void build(qsizetype part)
    {
        LibrarySearchIndex::Built texts;
        if (!cancelled.load()) {
            texts = LibrarySearchIndex::build(
                { items.mid(part * recordsPerPart, recordsPerPart) }, calendar, [this] { return cancelled.load(); });
        }
        QMutexLocker lock(&mutex);
        if (partEnded[size_t(part)])
            return;
        partEnded[size_t(part)] = true;
        built[size_t(part)] = std::move(texts);
    }

    const QList<LibraryItem> items;
    const LibraryCalendar calendar;
    const qsizetype parts;
    std::atomic<qsizetype> next = 0;
    std::atomic_bool cancelled = false;
    // Set by a worker when it asks the GUI thread to take the ended parts, until the GUI thread does.
    std::atomic_bool handOverAsked = false;
    QMutex mutex;
    // Under the mutex: which parts have ended, and the texts of those not yet taken.
    std::vector<bool> partEnded;
    std::vector<std::optional<LibrarySearchIndex::Built>> built;
    // GUI thread only: the parts whose texts the index has been given, and whether this thread builds
    // parts between its other work.
    qsizetype adopted = 0;
    bool hurried = false;
};

LibrarySearchPreparation::LibrarySearchPreparation(LibrarySearchIndex &index, LibraryCalendar calendar, QObject *parent)
    : QObject(parent), m_index(index), m_calendar(std::move(calendar))
{
    // One processor is left to the GUI thread, which is painting the window's first tiles meanwhile.
    m_pool.setMaxThreadCount(std::max(QThread::idealThreadCount() - 1, 1));
}

LibrarySearchPreparation::~LibrarySearchPreparation()
{
    // The workers hold copies only and this object while they run: told to stop, they end after their
    // record and are waited for here; what they asked the GUI thread to take goes with this object.
    if (m_pass)
        m_pass->cancelled.store(true);
    m_pool.waitForDone();
}

void LibrarySearchPreparation::start()
{
    if (m_pass)
        return;
    LibrarySearchIndex::Batch unbuilt = m_index.unbuilt();
    if (unbuilt.items.isEmpty())
        return;
    auto pass = std::make_shared<Pass>(std::move(unbuilt.items), m_calendar);
    m_pass = pass;
    const qsizetype workers = std::min<qsizetype>(m_pool.maxThreadCount(), pass->parts);
    for (qsizetype i = 0; i < workers; ++i) {
        m_pool.start([this, pass, beginning = m_workerPartBeginning] {
            while (pass->buildNext(beginning)) {
                // One request at a time: the GUI thread takes every part ended by then, a few hundred
                // texts at a time, which keeps each of its turns short.
                if (!pass->handOverAsked.exchange(true)) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, pass] {
                            if (pass != m_pass)
                                return;
                            pass->handOverAsked.store(false);
                            adoptEnded(true);
                        },
                        Qt::QueuedConnection);
                }
            }
        });
    }
}

void LibrarySearchPreparation::finish()
{
    if (!m_pass)
        return;
    const std::shared_ptr<Pass> pass = m_pass;
    while (pass->buildNext()) { }
    // Not waited for: a worker starved of processor time would hold this thread up.
    while (pass->buildOneUnderWay()) { }
    adoptEnded(false);
}

void LibrarySearchPreparation::hurry()
{
    if (!m_pass || m_pass->hurried)
        return;
    m_pass->hurried = true;
    buildOnePartLater(m_pass);
}

void LibrarySearchPreparation::buildOnePartLater(const std::shared_ptr<Pass> &pass)
{
    QTimer::singleShot(0, this, [this, pass] {
        if (pass != m_pass || !(pass->buildNext() || pass->buildOneUnderWay()))
            return;
        adoptEnded(true);
        if (pass == m_pass)
            buildOnePartLater(pass);
    });
}

qsizetype LibrarySearchPreparation::unbegun() const
{
    if (!m_pass)
        return 0;
    return std::max<qsizetype>(m_pass->items.size() - m_pass->next.load() * recordsPerPart, 0);
}

void LibrarySearchPreparation::adoptEnded(bool continueAfter)
{
    const std::shared_ptr<Pass> pass = m_pass;
    QList<LibrarySearchIndex::Built> ready;
    {
        QMutexLocker lock(&pass->mutex);
        for (std::optional<LibrarySearchIndex::Built> &part : pass->built) {
            if (part) {
                ready.append(std::move(*part));
                part.reset();
            }
        }
    }
    for (const LibrarySearchIndex::Built &part : std::as_const(ready))
        m_index.adopt(part);
    pass->adopted += ready.size();
    if (pass->adopted < pass->parts)
        return;
    m_pass = nullptr;
    Q_EMIT passEnded();
    // Records that changed during the pass still lack a text; they changed by a reload, which is over,
    // so the next pass builds them for good.
    if (continueAfter && m_index.unbuiltCount() > 0)
        start();
}
