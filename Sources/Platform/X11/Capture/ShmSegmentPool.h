#pragma once

#include <QMutex>

#include <cstddef>
#include <memory>
#include <vector>

#include <xcb/shm.h>

class XcbConnection;

// MIT-SHM segments attached to the X server and kept between grabs, so that a grab costs one request
// and no allocation. A segment is handed to the image that wraps it and comes back when that image is
// released (from any thread); the largest idle segment is kept, the rest are detached on a worker,
// since each idle 4K segment is 33 MB of resident memory. A recording keeps as many as it holds
// frames: making a segment costs tens of milliseconds, several frames' time.
class ShmSegmentPool : public std::enable_shared_from_this<ShmSegmentPool>
{
public:
    struct Segment
    {
        xcb_shm_seg_t id = 0;
        int shmid = -1;
        unsigned char *address = nullptr;
        size_t size = 0;
        bool busy = false;
    };

    // Nothing when the server has no MIT-SHM or cannot attach our memory (a remote display).
    static std::shared_ptr<ShmSegmentPool> create(std::shared_ptr<XcbConnection> connection);
    ~ShmSegmentPool();

    // A segment of at least `bytes`, marked busy; nothing when none can be made.
    Segment *acquire(size_t bytes);
    void release(Segment *segment);
    // How many idle segments stay attached for the next grabs (at least one); the smallest of those
    // beyond the count are let go now.
    void setIdleKept(int count);

    size_t segmentCount() const;

private:
    explicit ShmSegmentPool(std::shared_ptr<XcbConnection> connection);
    Segment *attachNew(size_t bytes);
    // The smallest idle segments beyond those kept, out of the pool; under the lock.
    std::vector<std::unique_ptr<Segment>> takeSurplusLocked();
    // Detached on a worker.
    void detachLater(std::vector<std::unique_ptr<Segment>> victims);
    static void detach(XcbConnection &connection, Segment &segment);

    std::shared_ptr<XcbConnection> m_connection;
    int m_idleKept = 1;
    mutable QMutex m_lock;
    std::vector<std::unique_ptr<Segment>> m_segments;
};
