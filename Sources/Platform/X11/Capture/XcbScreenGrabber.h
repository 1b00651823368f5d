#pragma once

#include "Platform/Capture/CursorOverlay.h"
#include "Platform/Capture/PixelLayout.h"
#include "Platform/Capture/ScreenGrabber.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>

#include <memory>

class XcbConnection;
class ShmSegmentPool;

// Grabs through XCB: MIT-SHM into persistent segments where the server offers it, plain GetImage
// otherwise; the pointer from XFixes; windows from XComposite where a compositor runs.
class XcbScreenGrabber final : public ScreenGrabber
{
public:
    enum class Transport { Automatic, GetImage };

    // Nothing when no X server answers.
    static std::unique_ptr<XcbScreenGrabber> create(
        Transport transport = Transport::Automatic, const QByteArray &displayName = {});
    // On a connection that others share (the window list, the app lookup); nothing without one.
    static std::unique_ptr<XcbScreenGrabber> create(
        std::shared_ptr<XcbConnection> connection, Transport transport = Transport::Automatic);
    ~XcbScreenGrabber() override;

    bool usesSharedMemory() const { return m_shm != nullptr; }
    // Shared-memory segments attached now, busy or idle.
    size_t sharedSegments() const;
    QRect rootGeometry() const;

    GrabResult grabArea(const QRect &area, bool withCursor) override;
    QList<GrabResult> grabAreasTogether(const QList<QRect> &areas, bool withCursor) override;
    GrabResult grabWindow(quint32 window, bool withCursor) override;
    bool readsCoveredWindows() override;
    GrabResult grabDesktopBackground(const QRect &area) override;
    std::optional<QRect> windowFrame(quint32 window) override;
    void prepareStream(const QRect &area, int framesHeld, int framesReady) override;
    void prepareSpareBuffer(const QRect &area) override;
    QHash<quint32, ShownFrame> shownFrames(const QList<quint32> &windows) override;

    // The pointer now; null without XFixes.
    CursorImage cursor();

private:
    explicit XcbScreenGrabber(std::shared_ptr<XcbConnection> connection);

    GrabResult grabAreaLocked(const QRect &area, bool withCursor);
    // Pixels of `rect` of a drawable whose pixels have `layout`.
    GrabResult readDrawable(quint32 drawable, const QRect &rect, const PixelLayout &layout);
    PixelLayout layoutForDepth(int depth, quint32 visualId) const;
    quint32 topLevelOf(quint32 window, bool *gone);
    struct TopLevel
    {
        quint32 id = 0;
        QRect frame;
        quint32 visual = 0;
        int depth = 0;
        bool viewable = false;
    };
    // The frame of a client window; nothing when the window is gone.
    std::optional<TopLevel> topLevelFrame(quint32 window);
    struct PlacedTop
    {
        quint32 top = 0; // the child of the root that holds the window
        QRect frame;
    };
    // The shown frames of several client windows, by window id; those gone or not shown left out.
    QHash<quint32, PlacedTop> placedTopsLocked(const QList<quint32> &windows);
    // Where the shown children of the root in front of `tops` cover them, each top's part by top.
    QHash<quint32, QRegion> coveredLocked(const QSet<quint32> &tops);

    std::shared_ptr<XcbConnection> m_x;
    std::shared_ptr<ShmSegmentPool> m_shm;
    PixelLayout m_rootLayout;
    bool m_xfixes = false;
    bool m_composite = false;
    QMutex m_lock;
};
