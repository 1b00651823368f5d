#pragma once

#include "FramewrightCore/Loading/LateLibrary.h"

// libheif, loaded when a HEIF picture is first read or written; it brings the HEVC and AV1 codecs with it.
LateLibrary &heifLibrary();
