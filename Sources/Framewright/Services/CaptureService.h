#pragma once

// The delegate owns the program's one capture service: the real one, over the X server (or, in the
// shell's tests, over a content source and a grabber of their own).
#include "Framewright/Capture/CaptureService.h"
