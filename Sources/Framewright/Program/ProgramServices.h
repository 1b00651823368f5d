#pragma once

#include "Framewright/App/AppServices.h"

class DesktopEnvironment;
class PreferencesStore;
class PreviousCaptureArea;
class ShortcutStore;

// The services of the running program: the real capture service, area selection, library and area
// capture flows with the screenshot delivery, and stand-ins (recording into the journal) for the
// parts of the program that do not exist yet. The library lives in its usual folder.
AppServices makeProgramServices(DesktopEnvironment &environment, PreferencesStore &preferences,
    PreviousCaptureArea &previousArea, ShortcutStore &shortcuts);
