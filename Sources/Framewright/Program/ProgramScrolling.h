#pragma once

#include <memory>

class AreaCaptureFlows;
class CaptureService;
class DesktopEnvironment;
class OverlaySelectionController;
class ScrollingCapture;
class ScrollingStart;
class XcbConnection;

// The program's scrolling capture: the controller over the real capture service and XTEST wheel
// steps, the Scrolling Capture start on the area flows, and the selection's tips window. The start
// lives as long as the flows; the controller goes to whoever keeps it (the application delegate).
struct ProgramScrolling
{
    std::unique_ptr<ScrollingCapture> controller;
    ScrollingStart *start = nullptr;
};

ProgramScrolling makeProgramScrolling(DesktopEnvironment &environment, CaptureService &capture,
    std::shared_ptr<XcbConnection> display, OverlaySelectionController &selection, AreaCaptureFlows &flows);
