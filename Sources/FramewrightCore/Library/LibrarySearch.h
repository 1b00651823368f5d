#pragma once

#include "FramewrightCore/Library/LibraryCalendar.h"
#include "FramewrightCore/Library/LibraryFilter.h"

#include <QStringList>

// Matching the library window's search field against captures. Matching ignores case and
// diacritics: both sides are decomposed, their combining marks dropped and their case folded, so
// "resume" finds "Résumé" and "TODAY" finds "Today".
namespace LibrarySearch {

QString fold(const QString &text);
// The query's words, split at white space; empty pieces dropped.
QStringList words(const QString &query);
// What a query is matched against: the note, the text, the kind and source words, the application and
// window, the day title and full date, the media file name, and the titles of the filters it passes.
QString searchText(const LibraryItem &item, const LibraryCalendar &calendar, const QDateTime &now);
// That text without its two dates, which depend on the record's day alone: what stands before the day
// title, and what follows the full date.
struct UndatedText
{
    QString beforeDay;
    QString afterDate;
};
UndatedText undatedText(const LibraryItem &item);
// Every word (already folded) occurs somewhere in the folded text.
bool matches(const QString &foldedText, const QStringList &foldedWords);

} // namespace LibrarySearch
