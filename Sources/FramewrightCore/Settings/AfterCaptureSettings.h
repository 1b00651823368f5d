#pragma once

#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QStringList>
#include <QVariantMap>

// What happens after a capture of one kind. Each field is one Boolean key made of "after", the kind
// ("Screenshot" or "Recording") and the action; a recording is never pinned.
struct AfterCaptureSettings
{
    struct Key
    {
        static QString name(CaptureKind kind, const QString &action);
        static QString quickAccess(CaptureKind kind);
        static QString copy(CaptureKind kind);
        static QString save(CaptureKind kind);
        static QString open(CaptureKind kind);
        static QString pin(CaptureKind kind);

        // The keys of older versions, each of which served both kinds.
        static inline const QStringList shared { QStringLiteral("afterCaptureQuickAccess"),
            QStringLiteral("afterCaptureOpenEditor"), QStringLiteral("afterCaptureCopy") };
    };

    bool quickAccess = true;
    bool copy = true;
    bool save = false;
    bool open = false;
    bool pin = false;

    AfterCaptureSettings() = default;
    AfterCaptureSettings(CaptureKind kind, const QVariantMap &stored);

    static QVariantMap registrationDefaults();
    // From the user's own stored values (no registered defaults): the old kind-less choices written
    // to the keys of both kinds, where the user has not set those keys already.
    static QVariantMap migrations(const QVariantMap &persistent);

    friend bool operator==(const AfterCaptureSettings &, const AfterCaptureSettings &) = default;
};
