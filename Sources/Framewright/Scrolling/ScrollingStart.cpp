/*
 * Takes a scrolling capture from the choice of an area to the delivery of its image. The
 * controller is prepared first; the chosen region then opens a session, the completion is set, and
 * only after that does the capture loop begin.
 */
#include "Framewright/Scrolling/ScrollingStart.h"

#include "Framewright/Capture/AreaCaptureFlows.h"
#include "Framewright/Capture/ScreenshotDelivery.h"
#include "Framewright/Services/AppEnvironment.h"

#include <QPointer>

ScrollingStart::ScrollingStart(
    AreaCaptureFlows &flows, ScrollingCapture &controller, AppEnvironment &environment, QObject *parent)
    : CaptureStart(parent), m_flows(flows), m_controller(&controller), m_environment(environment)
{ }

void ScrollingStart::startScrolling()
{
    QPointer<ScrollingStart> self(this);
    // The grabs' buffers are readied while the area is chosen, not once the capture has begun.
    if (m_controller)
        m_controller->prepare();
    const auto unprepare = [self] {
        if (self && self->m_controller)
            self->m_controller->unprepare();
    };
    // Both callbacks hold a QPointer instead of `this`, so they do nothing if this object or the
    // controller has gone by the time they run.
    m_flows.choose(
        SelectionMode::scroll, false, {},
        [self](const CaptureRegion &region) {
            if (!self || !self->m_controller)
                return;
            if (!self->m_controller->startSession(region)) {
                self->m_environment.showAlert(QStringLiteral("Lumatrope couldn't finish"),
                    QStringLiteral("A scrolling capture is already running."));
                return;
            }
            QPointer<ScreenshotDelivery> delivery(&self->m_flows.delivery());
            // Set before the loop begins, so a receiver is already in place. It guards the
            // delivery by itself and does not need this object.
            self->m_controller->setCompletion([delivery, region](const QImage &image) {
                if (delivery)
                    delivery->deliver(image, SelectionMode::capture, LibraryCaptureSource::scrolling, region,
                        std::nullopt, std::nullopt);
            });
            self->m_controller->beginCaptureLoop();
        },
        unprepare);
}
