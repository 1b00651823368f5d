#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// While active, reports mouse-button presses on the X display that land in no window of this program
// (XInput 2 raw button events on the root window, which every client's clicks produce; the wheel does
// not count) and changes of the current desktop (_NET_CURRENT_DESKTOP). Clicks on the program's own
// windows are left to its own event handling. Nothing about the clicks is kept or logged. Without an
// X11 display it stays inactive.
class OutsideClickWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit OutsideClickWatch(QObject *parent = nullptr);
    ~OutsideClickWatch() override;

    // False when there is no X11 display or no XInput 2 (the desktop watch still runs then).
    bool start();
    void stop();
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void pressedOutside();
    void desktopChanged();

private:
    bool pointerOverOwnWindow() const;
    void selectRawPresses(bool on);

    bool m_active = false;
    bool m_rawSelected = false;
    quint8 m_xinputOpcode = 0;
    quint32 m_root = 0;
    quint32 m_currentDesktopAtom = 0;
};
