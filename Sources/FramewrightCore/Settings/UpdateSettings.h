#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// What the updater keeps in the preferences: the user's two automatic choices, the last check, the
// version last announced, and the marks a quiet installation leaves for the relaunched program. Built
// afresh from the complete preferences view; reading never fails and keeps a field's default for a
// missing or mistyped value.
struct UpdateSettings
{
    struct Key
    {
        static inline const QString automaticallyChecks = QStringLiteral("UpdateAutomaticallyChecks");
        static inline const QString automaticallyDownloads = QStringLiteral("UpdateAutomaticallyDownloads");
        static inline const QString lastCheck = QStringLiteral("UpdateLastCheck");
        static inline const QString lastCheckFailed = QStringLiteral("UpdateLastCheckFailed");
        static inline const QString announcedVersion = QStringLiteral("UpdateAnnouncedVersion");
        static inline const QString quietRelaunchAt = QStringLiteral("UpdateQuietRelaunchAt");
        static inline const QString quietRelaunchLibrary = QStringLiteral("UpdateQuietRelaunchLibrary");
    };

    bool automaticallyChecks = true;
    bool automaticallyDownloads = true;
    std::optional<QDateTime> lastCheck;
    // Read only beside a last check: a failure without a date tells nothing.
    bool lastCheckFailed = false;
    std::optional<QString> announcedVersion;
    std::optional<QDateTime> quietRelaunchAt;
    bool quietRelaunchLibrary = false;

    UpdateSettings() = default;
    explicit UpdateSettings(const QVariantMap &stored);

    friend bool operator==(const UpdateSettings &, const UpdateSettings &) = default;
};
