/*
 * Maps the choices for what follows a capture to stored Boolean keys, one set for each capture
 * kind. Reading, defaults and migration all take their key names from Key, so they cannot drift
 * apart. The member initialisers in the struct are the single source of the default values.
 */
#include "FramewrightCore/Settings/AfterCaptureSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

// Copying a screenshot gives "afterScreenshotCopy". These names are what is stored, so changing a
// word here would lose touch with values already saved.
QString AfterCaptureSettings::Key::name(CaptureKind kind, const QString &action)
{
    const QLatin1String kindWord
        = kind == CaptureKind::screenshot ? QLatin1String("Screenshot") : QLatin1String("Recording");
    return QLatin1String("after") + kindWord + action;
}

QString AfterCaptureSettings::Key::quickAccess(CaptureKind kind)
{
    return name(kind, QStringLiteral("QuickAccess"));
}

QString AfterCaptureSettings::Key::copy(CaptureKind kind)
{
    return name(kind, QStringLiteral("Copy"));
}

QString AfterCaptureSettings::Key::save(CaptureKind kind)
{
    return name(kind, QStringLiteral("Save"));
}

QString AfterCaptureSettings::Key::open(CaptureKind kind)
{
    return name(kind, QStringLiteral("Open"));
}

QString AfterCaptureSettings::Key::pin(CaptureKind kind)
{
    return name(kind, QStringLiteral("Pin"));
}

AfterCaptureSettings::AfterCaptureSettings(CaptureKind kind, const QVariantMap &stored)
{
    StoredValues::read(stored, Key::quickAccess(kind), quickAccess);
    StoredValues::read(stored, Key::copy(kind), copy);
    StoredValues::read(stored, Key::save(kind), save);
    StoredValues::read(stored, Key::open(kind), open);
    // For a recording, pin keeps its initial false whatever is stored.
    if (kind == CaptureKind::screenshot)
        StoredValues::read(stored, Key::pin(kind), pin);
}

QVariantMap AfterCaptureSettings::registrationDefaults()
{
    const AfterCaptureSettings defaults;
    QVariantMap result;
    for (CaptureKind kind : Options::allCases<CaptureKind>()) {
        result.insert(Key::quickAccess(kind), defaults.quickAccess);
        result.insert(Key::copy(kind), defaults.copy);
        result.insert(Key::save(kind), defaults.save);
        result.insert(Key::open(kind), defaults.open);
    }
    // Outside the loop because only screenshots have a pin key.
    result.insert(Key::pin(CaptureKind::screenshot), defaults.pin);
    return result;
}

// Returns only the entries to add and leaves the given map as it is. Registered defaults must not
// be mixed in: their keys would look like the user's own choices and block the migration.
QVariantMap AfterCaptureSettings::migrations(const QVariantMap &persistent)
{
    // Pairs old keys with new ones by position in Key::shared, so the order of that list must not
    // change alone. Saving and pinning have no old key.
    const std::pair<QString, QString (*)(CaptureKind)> replacements[] = {
        { Key::shared.at(0), &Key::quickAccess },
        { Key::shared.at(1), &Key::open },
        { Key::shared.at(2), &Key::copy },
    };
    QVariantMap result;
    for (const auto &[oldKey, newKey] : replacements) {
        // Only a Boolean carries over; the test for a key the user already set is made against
        // what was stored, never against what this migration writes.
        const auto old = StoredValues::boolean(persistent.value(oldKey));
        // Tests for presence, not value: an old false is carried over too. With "afterCaptureCopy"
        // false and "afterRecordingCopy" already stored, only "afterScreenshotCopy" is written, as
        // false.
        if (!old)
            continue;
        for (CaptureKind kind : Options::allCases<CaptureKind>()) {
            const QString key = newKey(kind);
            if (!persistent.contains(key))
                result.insert(key, *old);
        }
    }
    return result;
}
