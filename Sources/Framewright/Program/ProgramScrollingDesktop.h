#pragma once

#include "Framewright/Scrolling/ScrollingGrabs.h"
#include "Framewright/Scrolling/ScrollingInput.h"
#include "Framewright/Scrolling/ScrollingScreens.h"

#include <QObject>

#include <memory>

class CapturePlatform;
class CaptureService;
class PermissionWindows;
class ScrollingWheel;

// The desktop as the scrolling capture sees it: the capture service's grabs, the screens Qt and the
// platform's screen list know, the platform's wheel and the accessibility permission window. It lives
// as long as the controller it serves (its child).
class ProgramScrollingDesktop : public QObject, public ScrollingGrabs, public ScrollingScreens, public ScrollingInput
{
public:
    ProgramScrollingDesktop(CaptureService &capture, CapturePlatform &platform, PermissionWindows &permissions);
    ~ProgramScrollingDesktop() override;

    QFuture<CaptureResult<QImage>> capture(const CaptureRegion &region, const QSet<quint32> &excluded) override;

    std::optional<QRectF> area(const CaptureRegion &region) override;
    std::optional<QRectF> visibleFrame(const CaptureRegion &region) override;
    QList<QRectF> otherScreens(const CaptureRegion &region) override;
    void whenCaughtUp(QObject *context, std::function<void()> work) override;

    bool canPostInput() override;
    bool scrollDown(const CaptureRegion &region, int notches) override;
    QSet<quint32> accessibilityWindowIDs() override;

private:
    CaptureService &m_capture;
    CapturePlatform &m_platform;
    PermissionWindows &m_permissions;
    std::unique_ptr<ScrollingWheel> m_wheel;
    bool m_canPost = false;
};
