#pragma once

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Recording/KeyStrip.h"
#include "FramewrightCore/Recording/KeystrokeTrail.h"

#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>

class InputWatch;

// The key caps of a take: a click-through window exactly over the recorded area, which lies in the
// recording, showing the keys pressed anywhere on the screen that the settings want shown. The caps
// clear 1.2 s after the last key. Repeats, the program's hot keys, and keys while `isMuted` answers true (the user
// draws on the screen), are not shown. Deleting the overlay takes it down.
class KeystrokeOverlay : public QObject
{
    Q_OBJECT

public:
    // Seconds on a steady clock; tests give their own.
    using Clock = std::function<double()>;

    // Nothing when the session does not let the program watch the keys.
    static std::unique_ptr<KeystrokeOverlay> make(const QRect &area, const RecordingSettings &settings,
        InputWatch &input, Clock clock = {}, QObject *parent = nullptr);
    KeystrokeOverlay(const QRect &area, const RecordingSettings &settings, Clock clock, QObject *parent = nullptr);
    ~KeystrokeOverlay() override;

    std::function<bool()> isMuted = [] { return false; };
    // The program's own hot keys: the program takes them, as the desktop takes its own, so they are
    // not drawn (the key that stops the take would otherwise end the movie).
    std::function<bool(const KeyStroke &)> isHotKey = [](const KeyStroke &) { return false; };

    HUDPanel *window() const { return m_panel; }
    QStringList caps() const;

    // One key press.
    void handle(const KeyStroke &stroke, bool repeat);
    // Clears the caps once the last key lies far enough back; run on a timer.
    void expire();

private:
    void show(const QStringList &caps);

    QPointer<HUDPanel> m_panel;
    KeyStripView *m_view = nullptr;
    KeystrokeKeys m_keys;
    KeystrokeTrail m_trail;
    Clock m_clock;
    QTimer m_timer;
    bool m_translucent = false;
};
