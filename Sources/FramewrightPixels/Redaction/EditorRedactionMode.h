#pragma once

#include <QList>
#include <QString>

#include <optional>

// How a redaction box hides what lies under it. The raw values are the integers stored for the
// remembered choice; they predate the order the modes are offered in, so they do not follow it.
enum class EditorRedactionMode {
    solid = 2,
    pixelate = 0,
    blur = 1,
};

namespace EditorRedactionModes {

// In the order the editor's mode menu offers them: solid, pixelate, blur.
const QList<EditorRedactionMode> &allCases();

// 0 pixelate, 1 blur, 2 solid; nothing for any other value.
std::optional<EditorRedactionMode> fromRawValue(qint64 raw);
int rawValue(EditorRedactionMode mode);

// A remembered value: 0 pixelate, 1 blur, anything else (or nothing) solid, the one mode that hides
// the pixels for certain.
EditorRedactionMode fromStoredValue(std::optional<qint64> stored);

// The menu item and the undo action name: "Solid", "Pixelate (not secure)", "Blur (not secure)".
QString title(EditorRedactionMode mode);

} // namespace EditorRedactionModes
