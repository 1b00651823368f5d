#pragma once

#include "FramewrightCore/Settings/CoachTip.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

class CapturePlatform;
class InputWatch;
class HUDPanel;
class NoticeClock;
class CoachTipView;

// One coach tip on screen: its panel placed against the target, the watch for clicks anywhere on the
// display and the timer that ends it. It asks to be dismissed (dismissRequested) on "Got It", on a
// button press outside its panel (in another program or in one of ours; the press still reaches its
// target) and 12 seconds after it was shown; its owner closes it.
class CoachTipCallout : public QObject
{
    Q_OBJECT

public:
    static constexpr double timeoutSeconds = 12;

    // The target is in Qt's desktop coordinates; `platform` watches the presses that end the tip.
    CoachTipCallout(CoachTip tip, const QRectF &target, const QString &title, NoticeClock &clock,
        CapturePlatform &platform, QObject *parent = nullptr);
    ~CoachTipCallout() override;

    CoachTip tip() const { return m_tip; }
    HUDPanel *panel() const;
    CoachTipView *view() const;

    // Stops the timer and the watch and closes the panel; safe to call more than once.
    void close();

Q_SIGNALS:
    void dismissRequested(CoachTip tip);

private:
    void place(const QRectF &target);
    void pressed();
    bool pointerOverPanel() const;

    const CoachTip m_tip;
    NoticeClock &m_clock;
    QPointer<HUDPanel> m_panel;
    QPointer<CoachTipView> m_view;
    InputWatch *m_presses = nullptr;
    quint64 m_timeout = 0;
};
