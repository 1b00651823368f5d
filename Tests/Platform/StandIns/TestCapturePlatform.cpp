/*
 * Plays the windowing system for tests: they supply the root picture, the windows and the key
 * presses, and the code under test meets them through the usual platform interfaces. Pictures and
 * windows are copied into helper objects that guard them with a mutex, because a grab may run on
 * another thread. Hot keys and key groups are checked against one another, so that a combination
 * can be refused as taken. Presses are sent out as signals at the test's command. After
 * disconnect() no new grabber or window list is handed out, and keys and wheel turns are refused.
 */
#include "Platform/StandIns/TestCapturePlatform.h"

#include "Platform/HotKeys/HotKeyGroup.h"
#include "Platform/Input/PointerWheel.h"
#include "Platform/Windows/WindowList.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSemaphore>
#include <QTimer>

// Cuts stills from the root picture; runs on whatever thread grabs.
class TestCapturePlatform::Grabber final : public ScreenGrabber
{
public:
    GrabResult grabArea(const QRect &area, bool) override
    {
        // Comes before the lock: begin() takes the same non-recursive mutex, and may wait for a
        // long time.
        if (const std::optional<GrabResult> refused = begin())
            return *refused;
        QMutexLocker lock(&m_lock);
        // Also the answer while no root picture is set, since an empty rectangle intersects
        // nothing.
        if (!m_root.rect().intersects(area))
            return GrabResult::failure(GrabError::OutsideScreen);
        // Parts outside the root window are black, as on a real screen.
        QImage still(area.size(), QImage::Format_ARGB32_Premultiplied);
        still.fill(Qt::black);
        // With a root 100 pixels wide, an area from x = 80 of width 40 gets 20 columns of picture
        // and 20 of black.
        QPainter(&still).drawImage(QPoint(0, 0), m_root, area);
        GrabResult result;
        result.image = still;
        result.area = area;
        return result;
    }
    // Every area is a grab of its own: three areas raise the counters by three, and a failure
    // takes its place in the list, so results and areas keep the same order and number.
    QList<GrabResult> grabAreasTogether(const QList<QRect> &areas, bool withCursor) override
    {
        QList<GrabResult> results;
        for (const QRect &area : areas)
            results.append(grabArea(area, withCursor));
        return results;
    }
    // windowFrame() has let go of the lock before grabArea() takes it; holding it across both
    // would deadlock. An unknown window is refused before begin(), so it is not counted.
    GrabResult grabWindow(quint32 window, bool withCursor) override
    {
        const std::optional<QRect> frame = windowFrame(window);
        if (!frame)
            return GrabResult::failure(GrabError::WindowGone);
        return grabArea(*frame, withCursor);
    }
    GrabResult grabDesktopBackground(const QRect &) override { return GrabResult::failure(GrabError::NoBackground); }
    std::optional<QRect> windowFrame(quint32 window) override
    {
        QMutexLocker lock(&m_lock);
        for (const WindowInfo &info : m_windows) {
            if (info.id == window)
                return info.frame;
        }
        return std::nullopt;
    }

    void setRoot(const QImage &root)
    {
        QMutexLocker lock(&m_lock);
        m_root = root;
    }
    void setWindows(const QList<WindowInfo> &windows)
    {
        QMutexLocker lock(&m_lock);
        m_windows = windows;
    }
    // The error answers each grab from now on, until GrabError::None is set.
    void fail(GrabError error)
    {
        QMutexLocker lock(&m_lock);
        m_error = error;
    }
    void hold()
    {
        QMutexLocker lock(&m_lock);
        m_held = true;
    }
    // The flag is cleared before the permit is given; the other way round, the freed thread's next
    // grab could still find it set and wait again.
    void release()
    {
        {
            QMutexLocker lock(&m_lock);
            m_held = false;
        }
        m_gate.release();
    }
    int count() const
    {
        QMutexLocker lock(&m_lock);
        return m_count;
    }
    int begun() const
    {
        QMutexLocker lock(&m_lock);
        return m_begun;
    }

private:
    // Counts the grab, waits while grabs are held, and answers the failure asked for.
    std::optional<GrabResult> begin()
    {
        bool held = false;
        {
            // The flag is copied so that the wait below happens without the lock. Waiting with it
            // would block release() itself, and the grab could never go on.
            QMutexLocker lock(&m_lock);
            held = m_held;
            ++m_begun;
        }
        if (held)
            m_gate.acquire();
        // The error is read after the wait, so a failure set while a grab is held still reaches
        // that grab.
        QMutexLocker lock(&m_lock);
        ++m_count;
        if (m_error != GrabError::None)
            return GrabResult::failure(m_error);
        return std::nullopt;
    }

    // Guards all the fields below except the semaphore, which does its own locking.
    mutable QMutex m_lock;
    QSemaphore m_gate;
    QImage m_root;
    QList<WindowInfo> m_windows;
    GrabError m_error = GrabError::None;
    bool m_held = false;
    // Raised once a grab is past the gate, whereas m_begun is raised on entry; the difference is
    // the number of grabs being held.
    int m_count = 0;
    int m_begun = 0;
};

// A list set by the test; its first window passes for the active one, and 0 means there is none.
class TestCapturePlatform::Windows final : public WindowList
{
public:
    QList<WindowInfo> windows() override
    {
        QMutexLocker lock(&m_lock);
        return m_windows;
    }
    quint32 activeWindow() override
    {
        QMutexLocker lock(&m_lock);
        return m_windows.isEmpty() ? 0 : m_windows.first().id;
    }
    void set(const QList<WindowInfo> &windows)
    {
        QMutexLocker lock(&m_lock);
        m_windows = windows;
    }

private:
    QMutex m_lock;
    QList<WindowInfo> m_windows;
};

// Keeps only whether it is active, whichever events are asked for; the signals are sent by the
// platform's pressButton().
class TestCapturePlatform::Watch final : public InputWatch
{
public:
    using InputWatch::InputWatch;
    bool start(Events) override
    {
        m_active = true;
        return true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

// The combinations of one group; presses come from the platform.
class TestCapturePlatform::KeyGroup final : public HotKeyGroup
{
public:
    KeyGroup(TestCapturePlatform &platform, QObject *parent) : HotKeyGroup(parent), m_platform(&platform) { }

    CapturePlatform::HotKeyGrab grab(int id, quint32 keysym, Modifiers modifiers) override
    {
        if (!m_platform || !m_platform->m_connected)
            return CapturePlatform::HotKeyGrab::impossible;
        // Passing itself exempts the group's own keys, so it may hold one combination under two
        // ids.
        if (m_platform->heldElsewhere(keysym, modifiers, this))
            return CapturePlatform::HotKeyGrab::taken;
        m_keys.insert(id, { keysym, modifiers });
        return CapturePlatform::HotKeyGrab::held;
    }
    void releaseAll() override { m_keys.clear(); }

    // Public because the platform searches it for conflicts and for the id of a pressed key.
    QHash<int, std::pair<quint32, Modifiers>> m_keys;

private:
    // Becomes null if the platform goes first, since the group belongs to a parent of the caller's
    // choice; grab() then answers impossible.
    QPointer<TestCapturePlatform> m_platform;
};

// What the wheels share with the platform: their turns, and whether the display takes them.
struct TestCapturePlatform::WheelLog
{
    mutable QMutex lock;
    QList<WheelTurn> turns;
    bool failing = false;
    bool connected = true;
};

// Shares ownership of the log, so a wheel may outlive the platform. A refused turn is not
// recorded.
class TestCapturePlatform::Wheel final : public PointerWheel
{
public:
    explicit Wheel(std::shared_ptr<WheelLog> log) : m_log(std::move(log)) { }

    bool scrollDown(const QPoint &nativePoint, int notches) override
    {
        QMutexLocker lock(&m_log->lock);
        if (m_log->failing || !m_log->connected)
            return false;
        m_log->turns.append({ nativePoint, notches });
        return true;
    }

private:
    std::shared_ptr<WheelLog> m_log;
};

TestCapturePlatform::TestCapturePlatform(QObject *parent)
    : CapturePlatform(parent)
    , m_grabber(std::make_shared<Grabber>())
    , m_windows(std::make_shared<Windows>())
    , m_wheel(std::make_shared<WheelLog>())
{ }

TestCapturePlatform::~TestCapturePlatform()
{
    // A grab still held would keep the grab thread, which the base waits for.
    m_grabber->release();
}

// Both receive the same list, so that a window found in the window list can also be grabbed by its
// id.
void TestCapturePlatform::setWindows(const QList<WindowInfo> &windows)
{
    m_windows->set(windows);
    m_grabber->setWindows(windows);
}

void TestCapturePlatform::setRootPicture(const QImage &picture)
{
    m_grabber->setRoot(picture);
}

void TestCapturePlatform::failGrabs(GrabError error)
{
    m_grabber->fail(error);
}

void TestCapturePlatform::holdGrabs()
{
    m_grabber->hold();
}

void TestCapturePlatform::release()
{
    m_grabber->release();
}

int TestCapturePlatform::grabCount() const
{
    return m_grabber->count();
}

int TestCapturePlatform::begunGrabs() const
{
    return m_grabber->begun();
}

// The log has a flag of its own because wheels read it under the log's lock, without access to the
// platform.
void TestCapturePlatform::disconnect()
{
    m_connected = false;
    QMutexLocker lock(&m_wheel->lock);
    m_wheel->connected = false;
}

std::shared_ptr<ScreenGrabber> TestCapturePlatform::grabber()
{
    // Only new requests get null; a grabber handed out earlier keeps working.
    return m_connected ? m_grabber : nullptr;
}

std::shared_ptr<WindowList> TestCapturePlatform::windowList()
{
    return m_connected ? m_windows : nullptr;
}

QImage TestCapturePlatform::windowIcon(quint32, int side)
{
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::darkCyan);
    return icon;
}

CapturePlatform::HotKeyGrab TestCapturePlatform::registerHotKey(int id, quint32 keysym, Modifiers modifiers)
{
    if (!m_connected)
        return HotKeyGrab::impossible;
    // Without a group the check leaves out the program's own hot keys, so they do not conflict
    // with one another here.
    if (heldElsewhere(keysym, modifiers, nullptr))
        return HotKeyGrab::taken;
    m_hotKeys.insert(id, { keysym, modifiers });
    return HotKeyGrab::held;
}

// Returns false without a signal for an id that was not registered, so a test can tell whether the
// key was held.
bool TestCapturePlatform::pressHotKey(int id)
{
    if (!m_hotKeys.contains(id))
        return false;
    emit hotKeyPressed(id);
    return true;
}

void TestCapturePlatform::takeByOthers(quint32 keysym, Modifiers modifiers)
{
    m_takenByOthers.append({ keysym, modifiers });
}

QList<CapturePlatform::KeyCombination> TestCapturePlatform::heldCombinations(const QList<KeyCombination> &candidates)
{
    QList<KeyCombination> held;
    for (const KeyCombination &candidate : candidates) {
        const std::pair combination(candidate.keysym, candidate.modifiers);
        // heldElsewhere() without a group leaves out the program's own hot keys, so they are
        // looked up separately.
        if (heldElsewhere(combination.first, combination.second, nullptr) || m_hotKeys.values().contains(combination))
            held.append(candidate);
    }
    return held;
}

bool TestCapturePlatform::heldElsewhere(quint32 keysym, Modifiers modifiers, const KeyGroup *group) const
{
    const std::pair combination(keysym, modifiers);
    if (m_takenByOthers.contains(combination))
        return true;
    // A group holds its keys on a connection of its own: the program's hot keys count as another's.
    if (group && m_hotKeys.values().contains(combination))
        return true;
    for (const QPointer<KeyGroup> &other : m_groups) {
        // With no group given, every living group counts as another; deleted ones are skipped.
        if (other && other != group && other->m_keys.values().contains(combination))
            return true;
    }
    return false;
}

HotKeyGroup *TestCapturePlatform::hotKeyGroup(QObject *parent)
{
    auto *group = new KeyGroup(*this, parent);
    m_groups.append(group);
    return group;
}

bool TestCapturePlatform::pressGroupKey(quint32 keysym, Modifiers modifiers)
{
    const std::pair combination(keysym, modifiers);
    for (const QPointer<KeyGroup> &group : std::as_const(m_groups)) {
        // The group hears it after the lookup: it may release its keys as it answers.
        const int id = group ? group->m_keys.key(combination, -1) : -1;
        // -1 stands for not found, so a group cannot use it as an id. Only the first group that
        // holds the combination hears the press, and returning at once leaves the list alone after
        // a handler that may have changed it.
        if (id != -1) {
            emit group->pressed(id);
            return true;
        }
    }
    return false;
}

// Groups come in the order they were created; within a group the order is that of a hash and thus
// not fixed.
QList<std::pair<quint32, Modifiers>> TestCapturePlatform::groupKeys() const
{
    QList<std::pair<quint32, Modifiers>> keys;
    for (const QPointer<KeyGroup> &group : m_groups) {
        if (group)
            keys.append(group->m_keys.values());
    }
    return keys;
}

// Handed out even after disconnect(); such a wheel then refuses to scroll.
std::unique_ptr<PointerWheel> TestCapturePlatform::pointerWheel()
{
    return std::make_unique<Wheel>(m_wheel);
}

QList<TestCapturePlatform::WheelTurn> TestCapturePlatform::wheelTurns() const
{
    QMutexLocker lock(&m_wheel->lock);
    return m_wheel->turns;
}

void TestCapturePlatform::failWheel(bool fail)
{
    QMutexLocker lock(&m_wheel->lock);
    m_wheel->failing = fail;
}

// The new watch hears nothing until its start() is called, as pressButton() passes over inactive
// ones.
InputWatch *TestCapturePlatform::watchInput(QObject *parent)
{
    auto *watch = new Watch(parent);
    m_watches.append(watch);
    return watch;
}

void TestCapturePlatform::pressButton(int button, QPoint position)
{
    for (const QPointer<Watch> &watch : std::as_const(m_watches)) {
        if (watch && watch->isActive())
            emit watch->buttonPressed(button, position);
    }
}

void TestCapturePlatform::whenCaughtUp(QObject *context, std::function<void()> work, int)
{
    // Nothing to wait for but the next turn of the event loop.
    QTimer::singleShot(0, context, std::move(work));
}
