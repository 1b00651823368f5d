#include "Platform/X11/Capture/ShmSegmentPool.h"

#include "Platform/Process/MemoryPages.h"

#include "Platform/X11/XcbConnection.h"

#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

std::shared_ptr<ShmSegmentPool> ShmSegmentPool::create(std::shared_ptr<XcbConnection> connection)
{
    if (!connection)
        return nullptr;
    xcb_connection_t *c = connection->get();
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present)
        return nullptr;
    XcbReply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    if (!version)
        return nullptr;
    std::shared_ptr<ShmSegmentPool> pool(new ShmSegmentPool(std::move(connection)));
    // Prove that the server can reach our memory before anyone relies on it.
    Segment *probe = pool->acquire(size_t(sysconf(_SC_PAGESIZE)));
    if (!probe)
        return nullptr;
    pool->release(probe);
    return pool;
}

ShmSegmentPool::ShmSegmentPool(std::shared_ptr<XcbConnection> connection) : m_connection(std::move(connection))
{ }

ShmSegmentPool::~ShmSegmentPool()
{
    for (auto &segment : m_segments)
        detach(*m_connection, *segment);
}

ShmSegmentPool::Segment *ShmSegmentPool::acquire(size_t bytes)
{
    QMutexLocker lock(&m_lock);
    Segment *best = nullptr;
    for (auto &segment : m_segments) {
        if (!segment->busy && segment->size >= bytes && (!best || segment->size < best->size))
            best = segment.get();
    }
    if (!best)
        best = attachNew(bytes);
    if (best)
        best->busy = true;
    return best;
}

void ShmSegmentPool::release(Segment *segment)
{
    std::vector<std::unique_ptr<Segment>> victims;
    {
        QMutexLocker lock(&m_lock);
        segment->busy = false;
        victims = takeSurplusLocked();
    }
    detachLater(std::move(victims));
}

std::vector<std::unique_ptr<ShmSegmentPool::Segment>> ShmSegmentPool::takeSurplusLocked()
{
    // Keep the largest idle segments; a full-screen grab then finds its segment again.
    std::vector<std::unique_ptr<Segment>> victims;
    std::vector<Segment *> idle;
    for (auto &s : m_segments) {
        if (!s->busy)
            idle.push_back(s.get());
    }
    if (idle.size() <= size_t(m_idleKept))
        return victims;
    std::sort(idle.begin(), idle.end(), [](const Segment *a, const Segment *b) { return a->size > b->size; });
    for (size_t i = size_t(m_idleKept); i < idle.size(); ++i) {
        const auto found = std::find_if(
            m_segments.begin(), m_segments.end(), [victim = idle[i]](const auto &s) { return s.get() == victim; });
        victims.push_back(std::move(*found));
        m_segments.erase(found);
    }
    return victims;
}

void ShmSegmentPool::detachLater(std::vector<std::unique_ptr<Segment>> victims)
{
    if (victims.empty())
        return;
    // Unmapping a segment's pages takes milliseconds, and the last image of a piece of work is often
    // let go on the GUI thread (a scrolling capture's frame taken ahead, dropped at Done).
    QThreadPool::globalInstance()->start(
        [connection = m_connection, victims = std::make_shared<decltype(victims)>(std::move(victims))] {
            for (const auto &victim : *victims)
                detach(*connection, *victim);
        });
}

void ShmSegmentPool::setIdleKept(int count)
{
    std::vector<std::unique_ptr<Segment>> victims;
    {
        QMutexLocker lock(&m_lock);
        m_idleKept = std::max(count, 1);
        victims = takeSurplusLocked();
    }
    detachLater(std::move(victims));
}

size_t ShmSegmentPool::segmentCount() const
{
    QMutexLocker lock(&m_lock);
    return m_segments.size();
}

ShmSegmentPool::Segment *ShmSegmentPool::attachNew(size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = std::max(page, (bytes + page - 1) / page * page);
    const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid < 0)
        return nullptr;
    void *address = shmat(shmid, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    xcb_connection_t *c = m_connection->get();
    const xcb_shm_seg_t id = xcb_generate_id(c);
    xcb_generic_error_t *error = xcb_request_check(c, xcb_shm_attach_checked(c, id, uint32_t(shmid), 0));
    // Marked for removal at once: the memory goes away with the last attachment, even after a crash.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error || m_connection->hasError()) {
        free(error);
        shmdt(address);
        return nullptr;
    }
    // Mapped in here, on the grabbing thread: otherwise whoever first reads the picture (the GUI thread
    // painting a still) pays a fault for each of its pages.
    MemoryPages::populate(address, size);
    auto segment = std::make_unique<Segment>();
    segment->id = id;
    segment->shmid = shmid;
    segment->address = static_cast<unsigned char *>(address);
    segment->size = size;
    m_segments.push_back(std::move(segment));
    return m_segments.back().get();
}

void ShmSegmentPool::detach(XcbConnection &connection, Segment &segment)
{
    if (!connection.hasError()) {
        xcb_shm_detach(connection.get(), segment.id);
        xcb_flush(connection.get());
    }
    shmdt(segment.address);
    segment.address = nullptr;
}
