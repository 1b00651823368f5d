#pragma once

#include <QObject>
#include <QPointer>

class CapturePlatform;
class QTimer;
class QWidget;

// Holds the keyboard for one widget of an overlay or panel, so that Escape, the arrows and Return
// reach it while another application keeps the focus (our overlays never take the focus). A grab
// that another client holds (a hot key still down) is tried again every 50 ms for 5 s. Where our
// windows are not on the display (the offscreen platform of the tests), as `platform` tells, keys reach
// the widget directly and nothing is grabbed; without a platform they are not.
class KeyboardHold : public QObject
{
    Q_OBJECT

public:
    KeyboardHold(QWidget *receiver, CapturePlatform *platform, QObject *parent = nullptr);
    ~KeyboardHold() override;

    void take();
    void release();
    bool holds() const { return m_holds; }

private:
    bool tryGrab();
    bool onDisplay() const;

    QPointer<QWidget> m_receiver;
    CapturePlatform *m_platform;
    QTimer *m_retry = nullptr;
    int m_tries = 0;
    bool m_wants = false;
    bool m_holds = false;
};
