#pragma once

#include "FramewrightCore/ReleaseNotes/ReleaseNotes.h"

#include <optional>

// Which release notes are new for a user who last saw a given version.
namespace WhatsNew {

// Without a last seen version, or unless it is older than the current one, nothing. Otherwise the
// notes newer than lastSeen and not newer than current, newest first (equal versions keep their order).
QList<ReleaseNotes> releases(
    const QString &current, const std::optional<QString> &lastSeen, const QList<ReleaseNotes> &notes);
// The features, and the fixes, of those releases in that order.
QList<ReleaseNotes::Feature> features(
    const QString &current, const std::optional<QString> &lastSeen, const QList<ReleaseNotes> &notes);
QStringList fixes(const QString &current, const std::optional<QString> &lastSeen, const QList<ReleaseNotes> &notes);

// The highest version not newer than current that has a feature or a fix (the first in the input
// among equals); none when no note qualifies.
std::optional<ReleaseNotes> latestRelease(const QString &current, const QList<ReleaseNotes> &notes);

} // namespace WhatsNew
