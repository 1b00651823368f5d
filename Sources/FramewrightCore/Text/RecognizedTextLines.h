#pragma once

#include <QString>
#include <QStringList>

// How a recognised text is shown: its non-blank lines, and a one-line count of lines and characters.
namespace RecognizedTextLines {

// The text split at every line or paragraph separator, each piece trimmed of horizontal space, blank
// pieces dropped, order kept.
QStringList lines(const QString &text);
// "2 lines · 8 characters": the count of lines(), and the characters of the whole untrimmed text.
QString summary(const QString &text);

} // namespace RecognizedTextLines
