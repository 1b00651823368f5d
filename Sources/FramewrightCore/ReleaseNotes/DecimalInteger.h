#pragma once

#include <QStringView>

#include <optional>

// A whole text read as a decimal integer: an optional sign and ASCII digits only, within the 64-bit
// signed range. No white space, no other characters.
std::optional<qint64> decimalInteger(QStringView text);
