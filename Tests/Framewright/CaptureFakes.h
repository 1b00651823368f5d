#pragma once

#include "Framewright/Capture/CaptureDesktop.h"
#include "Framewright/Capture/ShareableContent.h"
#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Screens/DisplayIdentifier.h"
#include "Platform/Windows/WindowList.h"

#include <QMutex>

// Test doubles of the capture engine's platform pieces.

// The colour every root pixel has on the fake screen, so that a grab shows where it was taken.
inline QRgb fakeScreenPixel(int x, int y)
{
    return qRgb(x & 255, y & 255, ((x >> 8) * 16 + (y >> 8)) & 255);
}

class FakeGrabber : public ScreenGrabber
{
public:
    QList<QRect> areas; // every area asked for
    QList<bool> cursors;
    QList<quint32> windows;
    GrabError failWith = GrabError::None;
    QSet<int> failingTogether; // indexes of grabAreasTogether that fail
    int togetherCalls = 0; // grabs that would hold the whole server
    QHash<quint32, QRect> frames;
    bool background = false;
    bool composited = false; // a compositor keeps covered windows' pixels

    static QImage paint(const QRect &area)
    {
        QImage image(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                image.setPixel(x, y, fakeScreenPixel(area.x() + x, area.y() + y));
        return image;
    }

    GrabResult grabArea(const QRect &area, bool withCursor) override
    {
        areas.append(area);
        cursors.append(withCursor);
        if (failWith != GrabError::None)
            return GrabResult::failure(failWith);
        GrabResult r;
        r.area = area;
        r.image = paint(area);
        return r;
    }
    QList<GrabResult> grabAreasTogether(const QList<QRect> &list, bool withCursor) override
    {
        ++togetherCalls;
        QList<GrabResult> results;
        for (qsizetype i = 0; i < list.size(); ++i) {
            results.append(grabArea(list[i], withCursor));
            if (failingTogether.contains(int(i)))
                results.last() = GrabResult::failure(GrabError::Failed);
        }
        return results;
    }
    GrabResult grabWindow(quint32 window, bool withCursor) override
    {
        windows.append(window);
        cursors.append(withCursor);
        if (failWith != GrabError::None)
            return GrabResult::failure(failWith);
        if (!frames.contains(window))
            return GrabResult::failure(GrabError::WindowGone);
        GrabResult r;
        r.area = frames.value(window);
        r.image = paint(r.area);
        return r;
    }
    bool readsCoveredWindows() override { return composited; }
    GrabResult grabDesktopBackground(const QRect &area) override
    {
        if (!background)
            return GrabResult::failure(GrabError::NoBackground);
        GrabResult r;
        r.area = area;
        r.image = QImage(area.size(), QImage::Format_RGB32);
        r.image.fill(Qt::darkCyan);
        return r;
    }
    std::optional<QRect> windowFrame(quint32 window) override
    {
        if (!frames.contains(window))
            return std::nullopt;
        return frames.value(window);
    }
    // What of a window the screen shows, where a test says windows in front cover part of it.
    QHash<quint32, QRegion> uncovered;
    QHash<quint32, ShownFrame> shownFrames(const QList<quint32> &windows) override
    {
        QHash<quint32, ShownFrame> shown = ScreenGrabber::shownFrames(windows);
        for (auto it = shown.begin(); it != shown.end(); ++it)
            it->uncovered = uncovered.value(it.key(), it->uncovered);
        return shown;
    }
};

// The displays a test holds as live, found by id, and the panels it says are showing; both read as
// they are at each question.
class LiveDisplays : public CaptureDesktop
{
public:
    LiveDisplays(const QList<ScreenDescription> &live, const QSet<quint32> &panels) : m_live(live), m_panels(panels) { }

    std::optional<ScreenDescription> liveScreen(quint32 displayID) const override
    {
        for (const ScreenDescription &display : m_live) {
            if (display.displayID == displayID)
                return display;
        }
        return std::nullopt;
    }
    QSet<quint32> visiblePanels() const override { return m_panels; }

private:
    const QList<ScreenDescription> &m_live;
    const QSet<quint32> &m_panels;
};

class FakeContentSource : public ShareableContentSource
{
public:
    ShareableContent content;
    std::optional<CaptureError> failure;
    int fetches = 0;

    CaptureResult<ShareableContent> fetch() override
    {
        ++fetches;
        if (failure)
            return *failure;
        return content;
    }
};

class FakeWindowList : public WindowList
{
public:
    QList<WindowInfo> list;
    quint32 active = 0;
    QList<WindowInfo> windows() override { return list; }
    quint32 activeWindow() override { return active; }
};

inline ScreenDescription fakeScreen(
    const QString &name, const QRect &geometry, const QRect &native, qreal scale, const QRectF &frame, bool primary)
{
    ScreenDescription d;
    d.displayID = displayIdentifier(name);
    d.name = name;
    d.geometry = geometry;
    d.nativeGeometry = native;
    d.scale = scale;
    d.frame = frame;
    d.primary = primary;
    return d;
}

// A 1440 × 900 primary display, and to its right a 1280 × 800 point display at twice the pixels.
inline QList<ScreenDescription> fakeScreens()
{
    return { fakeScreen("main", QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 1.0, QRectF(0, 0, 1440, 900), true),
        fakeScreen("retina", QRect(1440, 0, 1280, 800), QRect(1440, 0, 2560, 1600), 2.0, QRectF(1440, 100, 1280, 800),
            false) };
}

inline WindowInfo fakeWindow(quint32 id, const QRect &frame, qint32 pid, const QString &title = {},
    const QString &instance = {}, const QString &cls = {})
{
    WindowInfo w;
    w.id = id;
    w.frame = frame;
    w.client = frame;
    w.pid = pid;
    w.title = title;
    w.instanceName = instance;
    w.className = cls;
    return w;
}
