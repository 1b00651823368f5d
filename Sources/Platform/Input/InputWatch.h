#pragma once

#include "FramewrightCore/Recording/KeyStroke.h"

#include <QObject>
#include <QPoint>

// Every mouse-button press and key press on the display, whatever window has the focus, as the
// overlays of a recording and the coach tips hear them. Nothing is grabbed and nothing is kept. A
// watch that the session does not allow stays inactive.
class InputWatch : public QObject
{
    Q_OBJECT

public:
    enum class Events { buttonsAndKeys, buttons };

    using QObject::QObject;

    // False when the session offers no way to watch input.
    virtual bool start(Events events = Events::buttonsAndKeys) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    // A button press (1 left, 2 middle, 3 right, 8 and up the side buttons; never the wheel), at the
    // pointer's position in root coordinates (device pixels).
    void buttonPressed(int button, QPoint position);
    // A key press; a second press without a release in between is a repeat.
    void keyPressed(const KeyStroke &stroke, bool repeat);
};
