#pragma once

#include "FramewrightPixels/Redaction/EditorRedactionMode.h"

class PreferencesStore;

// The redaction mode the user chose last, shared by the editor and the live drawing.
namespace EditorRedactionChoice {

inline constexpr const char *key = "editorRedactionModeV2";

// Only a stored whole number counts (no Boolean, real number or text): 0 pixelate, 1 blur, anything
// else, a missing key or no store at all solid.
EditorRedactionMode saved(const PreferencesStore *preferences);
void save(PreferencesStore *preferences, EditorRedactionMode mode);

} // namespace EditorRedactionChoice
