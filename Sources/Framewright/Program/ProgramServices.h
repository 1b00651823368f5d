#pragma once

#include "Framewright/App/AppServices.h"

class DesktopEnvironment;
class PreferencesStore;
class PreviousCaptureArea;
class ShortcutStore;

// The services of the running program, each made once by its part's factory (ProgramCapture,
// ProgramLibrary, ProgramRecording, ...) over the desktop's platform and the user's preferences, and
// wired to one another here; the delegate takes them over. The library lives in its usual folder.
AppServices makeProgramServices(DesktopEnvironment &environment, PreferencesStore &preferences,
    PreviousCaptureArea &previousArea, ShortcutStore &shortcuts);
