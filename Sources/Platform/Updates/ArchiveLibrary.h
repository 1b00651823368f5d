#pragma once

#include "FramewrightCore/Loading/LateLibrary.h"

// libarchive, loaded when an update is first unpacked; it brings libxml2 and its compressors with it.
LateLibrary &archiveLibrary();
