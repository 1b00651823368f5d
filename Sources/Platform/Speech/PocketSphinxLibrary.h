#pragma once

#include "FramewrightCore/Loading/LateLibrary.h"

// PocketSphinx and sphinxbase, loaded when dictation first starts; they bring the Fortran linear
// algebra libraries with them.
LateLibrary &pocketSphinxLibrary();
