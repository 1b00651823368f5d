#pragma once

#include <memory>

class AreaCaptureFlows;
class CapturePlatform;
class CaptureService;
class DesktopEnvironment;
class ScrollingCapture;
class ScrollingStart;

// The program's scrolling capture: the controller over the real capture service and the platform's
// wheel, and the Scrolling Capture start on the area flows. The start lives as long as the flows; the
// controller goes to whoever keeps it (the application delegate).
struct ProgramScrolling
{
    std::unique_ptr<ScrollingCapture> controller;
    ScrollingStart *start = nullptr;
};

ProgramScrolling makeProgramScrolling(
    DesktopEnvironment &environment, CaptureService &capture, CapturePlatform &platform, AreaCaptureFlows &flows);
