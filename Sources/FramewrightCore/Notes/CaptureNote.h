#pragma once

#include <QString>

#include <optional>

// How a library item's note is cleaned before it is stored, and how written text joins a note.
// Notes have no length limit.
namespace CaptureNote {

// Trimmed of whitespace and newlines at both ends (line breaks inside stay); none when nothing is left.
std::optional<QString> cleaned(const std::optional<QString> &note);

// The note with `text` added on a line of its own. A note that already contains the text, in any
// letter case, comes back unchanged: callers take that to mean the note already says it.
QString adding(const QString &text, const QString &note);

} // namespace CaptureNote
