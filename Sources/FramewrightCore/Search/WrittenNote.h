#pragma once

#include <QString>

#include <optional>

// Turns the local model's answer about a picture into a short note, or into none when the answer
// is unusable, says nothing, is not in Latin script or might expose private data.
namespace WrittenNote {

// The longest "what" and "detail", in characters, the model is asked to write (the "maxLength"s of
// its answer schema); at these lengths a part may have been cut off.
constexpr int whatLimit = 48;
constexpr int detailLimit = 44;
// The most words a note may have.
constexpr int wordLimit = 12;

// The answer is one JSON object: "what" (text, required) and "detail" (text, optional).
std::optional<QString> text(const QString &answer);

} // namespace WrittenNote
