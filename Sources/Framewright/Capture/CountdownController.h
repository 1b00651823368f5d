#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

class CapturePlatform;
class CountdownView;
#include "Framewright/Design/HUDPanel.h"
class KeyboardHold;

// The self-timer: a number that counts down once a second, centred on the area about to be
// captured, an outline round that area and a Cancel button. `finished` is emitted exactly once:
// true when the count ran out, false when it was cancelled (the button, Escape, or the owner). The
// panel and outline are closed before it is emitted. While the count runs the panel holds the
// keyboard, so that Escape reaches it although another application has the focus. GUI thread.
class CountdownController : public QObject
{
    Q_OBJECT

public:
    // `platform` holds the keyboard for the panel and outlives the controller.
    explicit CountdownController(CapturePlatform &platform, QObject *parent = nullptr);
    ~CountdownController() override;

    // frame: the area in Qt's desktop coordinates. With 0 seconds or less it completes at once.
    void start(int seconds, const QRectF &frame);
    // Ends the countdown; does nothing when it has not started or has already finished.
    void finish(bool completed);

    bool isRunning() const { return m_running; }
    int remaining() const { return m_remaining; }
    HUDPanel *panel() const { return m_panel; }
    HUDPanel *outline() const { return m_outline; }

Q_SIGNALS:
    void remainingChanged(int remaining);
    void finished(bool completed);

private:
    void tick();
    void tearDown();

    CapturePlatform &m_platform;
    QTimer m_ticks;
    int m_remaining = 0;
    bool m_running = false;
    QPointer<HUDPanel> m_panel;
    QPointer<HUDPanel> m_outline;
    CountdownView *m_view = nullptr;
    KeyboardHold *m_keyboard = nullptr;
};
