#pragma once

#include <memory>

class DesktopEnvironment;
class PreferencesStore;
class SetupWindows;

// The first-start setup windows over the desktop's permissions.
std::unique_ptr<SetupWindows> makeProgramSetup(DesktopEnvironment &environment, PreferencesStore &preferences);
