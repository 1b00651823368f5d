#pragma once

#include "Framewright/Scrolling/ScrollingCapture.h"
#include "Framewright/Services/CaptureStart.h"

#include <QPointer>

class AppEnvironment;
class AreaCaptureFlows;

// The Scrolling Capture action: the area selection in its scroll mode, then a scrolling capture of
// the chosen area, whose tall image is delivered like any still (source "scrolling"). GUI thread.
class ScrollingStart : public CaptureStart
{
    Q_OBJECT

public:
    // The flows choose the area and deliver; the controller and the environment outlive the start.
    ScrollingStart(
        AreaCaptureFlows &flows, ScrollingCapture &controller, AppEnvironment &environment, QObject *parent = nullptr);

    void startScrolling();
    void start() override { startScrolling(); }

private:
    AreaCaptureFlows &m_flows;
    QPointer<ScrollingCapture> m_controller;
    AppEnvironment &m_environment;
};
