#pragma once

#include "FramewrightCore/Loading/LateLibrary.h"

// FFmpeg's libraries, loaded when a movie, a camera or a sound conversion first needs them. Linked, they
// and the ninety-odd codec and network libraries they use were loaded at every start.
LateLibrary &ffmpegLibrary();
