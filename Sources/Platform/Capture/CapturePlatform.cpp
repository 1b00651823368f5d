#include "Platform/Capture/CapturePlatform.h"

#include "Platform/Capture/CapturePlatformFactory.h"
#include "Platform/Windows/WindowList.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>

namespace {

QPointer<CapturePlatform> &installed()
{
    static QPointer<CapturePlatform> platform;
    return platform;
}

QFuture<GrabResult> failed(GrabError error)
{
    return QtFuture::makeReadyFuture(GrabResult::failure(error));
}

} // namespace

CapturePlatform::CapturePlatform(QObject *parent) : QObject(parent)
{
    // One grab at a time: the grabber's buffers and the server's attention are shared by all of them.
    m_grabThread.setMaxThreadCount(1);
}

CapturePlatform::~CapturePlatform()
{
    cancelGrabs();
    m_grabThread.waitForDone();
}

CapturePlatform &CapturePlatform::session()
{
    if (!installed())
        install(CapturePlatformFactory::forSession());
    return *installed();
}

void CapturePlatform::install(std::unique_ptr<CapturePlatform> platform)
{
    delete installed().data();
    platform->setParent(QCoreApplication::instance());
    installed() = platform.release();
}

QFuture<GrabResult> CapturePlatform::grab(std::function<GrabResult(ScreenGrabber &)> work)
{
    std::shared_ptr<ScreenGrabber> grabber = this->grabber();
    if (!grabber)
        return failed(GrabError::NoDisplay);
    auto promise = std::make_shared<QPromise<GrabResult>>();
    promise->start();
    QFuture<GrabResult> future = promise->future();
    quint64 number = 0;
    {
        QMutexLocker lock(&m_waitingLock);
        number = m_nextGrab++;
        m_waiting.insert(number, future);
    }
    // The platform outlives its grabs: it waits for them as it goes.
    m_grabThread.start([this, number, grabber, promise, work = std::move(work)] {
        {
            // Begun: cancelGrabs leaves it alone from here on.
            QMutexLocker lock(&m_waitingLock);
            m_waiting.remove(number);
            if (promise->isCanceled())
                return promise->finish();
        }
        promise->addResult(work(*grabber));
        promise->finish();
    });
    return future;
}

QFuture<GrabResult> CapturePlatform::grabArea(const QRect &area, bool withCursor)
{
    return grab([area, withCursor](ScreenGrabber &grabber) { return grabber.grabArea(area, withCursor); });
}

QFuture<GrabResult> CapturePlatform::grabScreen(quint32 displayID, bool withCursor)
{
    const std::optional<ScreenDescription> display = screen(displayID);
    if (!display)
        return failed(GrabError::OutsideScreen);
    return grabArea(display->nativeGeometry, withCursor);
}

QFuture<GrabResult> CapturePlatform::grabWindow(quint32 window, bool withCursor)
{
    return grab([window, withCursor](ScreenGrabber &grabber) { return grabber.grabWindow(window, withCursor); });
}

void CapturePlatform::cancelGrabs()
{
    QMutexLocker lock(&m_waitingLock);
    for (QFuture<GrabResult> &waiting : m_waiting)
        waiting.cancel();
    m_waiting.clear();
}

std::optional<ScreenDescription> CapturePlatform::screen(quint32 displayID)
{
    for (const ScreenDescription &display : screens()) {
        if (display.displayID == displayID)
            return display;
    }
    return std::nullopt;
}

QList<WindowInfo> CapturePlatform::windows()
{
    const std::shared_ptr<WindowList> list = windowList();
    return list ? list->windows() : QList<WindowInfo>();
}

std::optional<WindowInfo> CapturePlatform::windowAt(QPoint point)
{
    for (const WindowInfo &window : windows()) {
        if (window.frame.contains(point))
            return window;
    }
    return std::nullopt;
}

bool CapturePlatform::isFirstPress(const QKeyEvent &event)
{
    return !event.isAutoRepeat();
}
