#pragma once

#include <QString>

#include <compare>

// Dotted version texts compared number by number: "1.10" is newer than "1.9", "1.2" equals
// "1.2.0", a part that is not a number counts as 0.
namespace AppVersion {

// less: a is older than b; greater: a is newer; equal: the same version.
std::strong_ordering compare(const QString &a, const QString &b);

} // namespace AppVersion
