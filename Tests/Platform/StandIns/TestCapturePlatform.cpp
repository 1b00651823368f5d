#include "Platform/StandIns/TestCapturePlatform.h"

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
        if (const std::optional<GrabResult> refused = begin())
            return *refused;
        QMutexLocker lock(&m_lock);
        if (!m_root.rect().intersects(area))
            return GrabResult::failure(GrabError::OutsideScreen);
        // Parts outside the root window are black, as on a real screen.
        QImage still(area.size(), QImage::Format_ARGB32_Premultiplied);
        still.fill(Qt::black);
        QPainter(&still).drawImage(QPoint(0, 0), m_root, area);
        GrabResult result;
        result.image = still;
        result.area = area;
        return result;
    }
    QList<GrabResult> grabAreasTogether(const QList<QRect> &areas, bool withCursor) override
    {
        QList<GrabResult> results;
        for (const QRect &area : areas)
            results.append(grabArea(area, withCursor));
        return results;
    }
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
            QMutexLocker lock(&m_lock);
            held = m_held;
            ++m_begun;
        }
        if (held)
            m_gate.acquire();
        QMutexLocker lock(&m_lock);
        ++m_count;
        if (m_error != GrabError::None)
            return GrabResult::failure(m_error);
        return std::nullopt;
    }

    mutable QMutex m_lock;
    QSemaphore m_gate;
    QImage m_root;
    QList<WindowInfo> m_windows;
    GrabError m_error = GrabError::None;
    bool m_held = false;
    int m_count = 0;
    int m_begun = 0;
};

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

TestCapturePlatform::TestCapturePlatform(QObject *parent)
    : CapturePlatform(parent), m_grabber(std::make_shared<Grabber>()), m_windows(std::make_shared<Windows>())
{ }

TestCapturePlatform::~TestCapturePlatform()
{
    // A grab still held would keep the grab thread, which the base waits for.
    m_grabber->release();
}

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

void TestCapturePlatform::disconnect()
{
    m_connected = false;
}

std::shared_ptr<ScreenGrabber> TestCapturePlatform::grabber()
{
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
    if (m_takenByOthers.contains(std::pair(keysym, modifiers)))
        return HotKeyGrab::taken;
    m_hotKeys.insert(id, { keysym, modifiers });
    return HotKeyGrab::held;
}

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
        if (m_takenByOthers.contains(combination) || m_hotKeys.values().contains(combination))
            held.append(candidate);
    }
    return held;
}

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
