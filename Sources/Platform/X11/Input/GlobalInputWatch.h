#pragma once

#include "FramewrightCore/Recording/KeyStroke.h"
#include "Platform/Input/InputWatch.h"

#include <QHash>
#include <QObject>
#include <QPoint>

#include <memory>

class QSocketNotifier;
class XcbConnection;

// Every mouse-button press and key press on the X display, whatever window has the focus, for the
// overlays a recording shows: XInput 2 raw events on the root window through a connection of our own,
// so nothing is grabbed and the selections of the program's other watches stay as they are. A
// press's position comes from a pointer query; keys are mapped into the model's key codes with the
// modifiers held at the time. Nothing is kept or logged. Without X11 or XInput 2 it stays inactive.
class GlobalInputWatch : public InputWatch
{
    Q_OBJECT

public:
    explicit GlobalInputWatch(QObject *parent = nullptr);
    ~GlobalInputWatch() override;

    // Whether the session lets the program watch input at all (an X server with XInput 2).
    static bool available();

    // False when the display or XInput 2 is missing.
    bool start(Events events = Events::buttonsAndKeys) override;
    void stop() override;
    bool isActive() const override { return m_notifier != nullptr; }

private:
    void readEvents();
    void handleKey(quint32 x11KeyCode, bool press);

    std::shared_ptr<XcbConnection> m_connection;
    QSocketNotifier *m_notifier = nullptr;
    quint8 m_opcode = 0;
    void *m_symbols = nullptr;
    // The modifier of each modifier key held down, by X key code.
    QHash<quint8, Modifier> m_heldModifiers;
    bool m_down[256] = {};
};
