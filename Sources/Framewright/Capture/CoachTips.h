#pragma once

#include "FramewrightCore/Settings/CoachTip.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class CapturePlatform;
class CoachTipCallout;
class NoticeClock;
class PreferencesStore;
class ShortcutStore;

// The one-time coach tips: each tip is shown at most once per user, across launches (its
// "coachTipShown." key is set before anything shows, so a tip closed at once or cut short by a quit
// still counts), and at most one callout is on screen: a new tip replaces the one showing. GUI thread
// only.
class CoachTips : public QObject
{
    Q_OBJECT

public:
    struct Environment
    {
        PreferencesStore &preferences;
        // Names the All in One shortcut in the capture bar's tip.
        const ShortcutStore &shortcuts;
        // The 12-second end of a callout.
        NoticeClock &clock;
        // Watches the presses anywhere on the display that end a callout.
        CapturePlatform &platform;
    };

    explicit CoachTips(Environment environment, QObject *parent = nullptr);
    ~CoachTips() override;

    // Shows the tip pointing at the target (Qt's desktop coordinates) unless it was shown before;
    // answers whether it showed.
    bool showOnce(CoachTip tip, const QRectF &target);
    // Closes the callout if it shows this tip; nothing otherwise.
    void dismiss(CoachTip tip);

    std::optional<CoachTip> current() const;
    CoachTipCallout *callout() const;

Q_SIGNALS:
    void shown(CoachTip tip);
    void dismissed(CoachTip tip);

private:
    QString title(CoachTip tip) const;
    void closeCurrent();

    Environment m_environment;
    QPointer<CoachTipCallout> m_current;
};
