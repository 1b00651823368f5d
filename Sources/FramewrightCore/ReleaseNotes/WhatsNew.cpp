/*
 * Selects release notes by version, ordering them through AppVersion::compare. features and fixes
 * both flatten the list that releases picks, so they cover the same releases in the same order.
 * latestRelease works without a last seen version.
 */
#include "FramewrightCore/ReleaseNotes/WhatsNew.h"

#include "FramewrightCore/ReleaseNotes/AppVersion.h"

#include <algorithm>

namespace WhatsNew {

QList<ReleaseNotes> releases(
    const QString &current, const std::optional<QString> &lastSeen, const QList<ReleaseNotes> &notes)
{
    if (!lastSeen || AppVersion::compare(*lastSeen, current) >= 0)
        return {};
    QList<ReleaseNotes> result;
    for (const ReleaseNotes &release : notes) {
        // With 1.2 last seen and 1.4 current, 1.3 and 1.4 pass while 1.2 and 1.5 do not.
        if (AppVersion::compare(release.version, *lastSeen) > 0 && AppVersion::compare(release.version, current) <= 0)
            result.append(release);
    }
    // A stable sort is needed because "1.2" and "1.2.0" compare equal and must keep their input
    // order.
    std::stable_sort(result.begin(), result.end(),
        [](const ReleaseNotes &a, const ReleaseNotes &b) { return AppVersion::compare(a.version, b.version) > 0; });
    return result;
}

QList<ReleaseNotes::Feature> features(
    const QString &current, const std::optional<QString> &lastSeen, const QList<ReleaseNotes> &notes)
{
    QList<ReleaseNotes::Feature> result;
    for (const ReleaseNotes &release : releases(current, lastSeen, notes))
        result.append(release.newFeatures);
    return result;
}

QStringList fixes(const QString &current, const std::optional<QString> &lastSeen, const QList<ReleaseNotes> &notes)
{
    QStringList result;
    for (const ReleaseNotes &release : releases(current, lastSeen, notes))
        result.append(release.fixed);
    return result;
}

std::optional<ReleaseNotes> latestRelease(const QString &current, const QList<ReleaseNotes> &notes)
{
    std::optional<ReleaseNotes> latest;
    for (const ReleaseNotes &release : notes) {
        // Skipping empty notes lets an older release with content be found instead.
        if (release.newFeatures.isEmpty() && release.fixed.isEmpty())
            continue;
        if (AppVersion::compare(release.version, current) > 0)
            continue;
        // The strict comparison keeps the first of equal versions.
        if (!latest || AppVersion::compare(release.version, latest->version) > 0)
            latest = release;
    }
    return latest;
}

} // namespace WhatsNew
