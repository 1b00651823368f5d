#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// What the program remembers of a user's first runs: whether the set-up window has been shown, whether
// the hint for a desktop without a tray has, and the version whose release notes the user last saw.
// Built afresh from the complete preferences view; reading never fails.
struct FirstRunSettings
{
    struct Key
    {
        static inline const QString setupShown = QStringLiteral("setupShown");
        static inline const QString whatsNewLastSeen = QStringLiteral("whatsNewLastSeenVersion");
        static inline const QString noTrayHintShown = QStringLiteral("noTrayHintShown");
    };

    // Only a stored true (or 1) counts.
    bool setupShown = false;
    // The user was told how to reach the program on a desktop that shows no tray icons.
    bool noTrayHintShown = false;
    std::optional<QString> whatsNewLastSeen;

    FirstRunSettings() = default;
    explicit FirstRunSettings(const QVariantMap &stored);

    friend bool operator==(const FirstRunSettings &, const FirstRunSettings &) = default;
};
