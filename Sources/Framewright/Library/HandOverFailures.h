#pragma once

#include <QList>
#include <QString>

// The words of one alert for the files of one hand-over (a start's file arguments) that the library
// could not add: one alert however many failed, so that two thousand refused names are one answer for
// the user, not two thousand.
namespace HandOverFailures {

struct Failure
{
    QString path;
    QString reason; // the user's words for why; may be empty
};

// The failures the alert spells out; the rest are counted.
constexpr int listed = 5;

// The alert's informative text for `failures` among `handed` files. A lone file handed alone reads
// as the failure of that file always has.
QString text(const QList<Failure> &failures, qsizetype handed);

} // namespace HandOverFailures
