#pragma once

#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

// The quick-access card settings: where the cards stack, how large they are and how they close.
// Built afresh from the complete preferences view whenever it is needed; reading never fails.
struct QuickAccessSettings
{
    struct Key
    {
        static inline const QString edge = QStringLiteral("quickAccessEdge");
        static inline const QString size = QStringLiteral("quickAccessCardSize");
        static inline const QString followsPointer = QStringLiteral("quickAccessFollowsPointer");
        static inline const QString autoClose = QStringLiteral("quickAccessAutoClose");
        static inline const QString closeAfter = QStringLiteral("quickAccessCloseAfter");
        static inline const QString closeAction = QStringLiteral("quickAccessCloseAction");
        static inline const QString closeAfterDrag = QStringLiteral("quickAccessCloseAfterDrag");
        static inline const QString saveButton = QStringLiteral("quickAccessSaveButton");
    };

    // The automatic-close delays on offer, in seconds.
    static inline const QList<int> closeDelays { 5, 10, 15, 30, 60 };
    // Keys of older versions, removed once their value has been carried over.
    static inline const QStringList replacedKeys { QStringLiteral("quickAccessSize") };

    QuickAccessEdge edge = QuickAccessEdge::left;
    QuickAccessSize size = QuickAccessSize::medium;
    bool followsPointer = true;
    bool autoClose = false;
    int closeAfter = 10; // always one of closeDelays
    QuickAccessCloseAction closeAction = QuickAccessCloseAction::close;
    bool closeAfterDrag = true;
    SaveButtonBehavior saveButton = SaveButtonBehavior::exportFolder;

    QuickAccessSettings() = default;
    explicit QuickAccessSettings(const QVariantMap &stored);

    static QVariantMap registrationDefaults();
    // From the user's own stored values (no registered defaults): what to write to carry the old
    // three-size setting over to the five sizes.
    static QVariantMap migrations(const QVariantMap &persistent);

    friend bool operator==(const QuickAccessSettings &, const QuickAccessSettings &) = default;
};
