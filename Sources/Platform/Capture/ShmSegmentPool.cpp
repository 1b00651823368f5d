/*
 * Lends out System V shared memory segments that are attached both to this process and to the X
 * server, so that grabs can reuse them. acquire() takes an idle segment or attaches a new one, and
 * each acquired segment goes back through release(), which detaches idle ones beyond the quota.
 * One mutex guards the list and the busy flags; attachNew() and detach() do not lock it
 * themselves.
 */
#include "Platform/Capture/ShmSegmentPool.h"

#include "Platform/Process/MemoryPages.h"

#include "Platform/X11/XcbConnection.h"

#include <algorithm>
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

// Busy segments are unmapped as well, so no pointer into one may be used after the pool is gone.
ShmSegmentPool::~ShmSegmentPool()
{
    for (auto &segment : m_segments)
        detach(*segment);
}

ShmSegmentPool::Segment *ShmSegmentPool::acquire(size_t bytes)
{
    QMutexLocker lock(&m_lock);
    Segment *best = nullptr;
    for (auto &segment : m_segments) {
        // The smallest that fits is taken, which leaves larger ones for larger grabs.
        if (!segment->busy && segment->size >= bytes && (!best || segment->size < best->size))
            best = segment.get();
    }
    // Attached with the lock still held, so other threads wait meanwhile; null comes back to the
    // caller when it fails.
    if (!best)
        best = attachNew(bytes);
    if (best)
        best->busy = true;
    return best;
}

void ShmSegmentPool::release(Segment *segment)
{
    QMutexLocker lock(&m_lock);
    segment->busy = false;
    // Keep the largest idle segments; a full-screen grab then finds its segment again.
    std::vector<Segment *> idle;
    for (auto &s : m_segments) {
        if (!s->busy)
            idle.push_back(s.get());
    }
    if (idle.size() <= size_t(m_idleKept))
        return;
    // With two kept and idle sizes of 8, 4 and 1 MB, the 1 MB one goes, even if it is the one just
    // released.
    std::sort(idle.begin(), idle.end(), [](const Segment *a, const Segment *b) { return a->size > b->size; });
    for (size_t i = size_t(m_idleKept); i < idle.size(); ++i) {
        Segment *victim = idle[i];
        detach(*victim);
        // Erasing moves only the owning pointers, so the other entries of `idle` stay valid.
        std::erase_if(m_segments, [victim](const auto &s) { return s.get() == victim; });
    }
}

void ShmSegmentPool::setIdleKept(int count)
{
    QMutexLocker lock(&m_lock);
    // A lower count takes effect at the next release(); nothing is detached here.
    m_idleKept = std::max(count, 1);
}

size_t ShmSegmentPool::segmentCount() const
{
    QMutexLocker lock(&m_lock);
    return m_segments.size();
}

ShmSegmentPool::Segment *ShmSegmentPool::attachNew(size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages and to one at least: with 4096-byte pages, 5000 bytes become 8192
    // and 0 become 4096.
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
    // The checked request waits for the server's answer, so the server has attached the segment
    // before it is marked for removal below.
    xcb_generic_error_t *error = xcb_request_check(c, xcb_shm_attach_checked(c, id, uint32_t(shmid), 0));
    // Marked for removal at once: the memory goes away with the last attachment, even after a crash.
    shmctl(shmid, IPC_RMID, nullptr);
    // A broken connection may leave no error object, hence the second test; free() accepts null.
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

void ShmSegmentPool::detach(Segment &segment)
{
    // On a broken connection there is no server left to tell, but our own mapping must still be
    // undone.
    if (!m_connection->hasError()) {
        xcb_shm_detach(m_connection->get(), segment.id);
        xcb_flush(m_connection->get());
    }
    shmdt(segment.address);
    segment.address = nullptr;
}
