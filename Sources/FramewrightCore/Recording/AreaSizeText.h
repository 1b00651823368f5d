#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The text of the record bar's width and height fields: what a typed number means, what a step with
// the arrow keys gives, and how the area's size is shown. Sizes are whole points.
namespace AreaSizeText {

// The number shown for a size: rounded, halves away from zero.
qint64 rounded(double value);
QString display(double value);

// The typed text as a size: a decimal number in the given locale or in plain digits (group separators
// allowed, a trailing "px" or "pt" unit and surrounding spaces ignored), rounded halves away from zero.
// Nothing for empty or unreadable text, for a negative number and for one too large to be a size.
std::optional<qint64> parse(const QString &text, const QLocale &locale = QLocale());

// What a field commits for the typed text while it shows current: nothing when the text is not a
// size or names the size already shown.
std::optional<qint64> commitValue(const QString &text, double current, const QLocale &locale = QLocale());

// An arrow-key step from the typed text (or the shown size when the text is not a size); never below 1.
qint64 step(const QString &text, double current, qint64 delta, const QLocale &locale = QLocale());

} // namespace AreaSizeText
