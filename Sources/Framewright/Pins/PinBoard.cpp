/*
 * Makes pins, keeps them in opening order and forgets each one when it reports that it closed. The
 * list holds guarded pointers, so a pin destroyed elsewhere reads as null and is skipped. Showing
 * or hiding all pins goes through pins(), which hands out a separate list that stays valid while
 * the real one changes.
 */
#include "Framewright/Pins/PinBoard.h"

#include "Framewright/Pins/PinGeometry.h"
#include "Framewright/Pins/PinWindow.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "Platform/Screens/GlobalCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

PinBoard::PinBoard(QObject *parent) : QObject(parent)
{ }

PinBoard::~PinBoard()
{
    for (const QPointer<PinWindow> &pin : std::as_const(m_pins))
        delete pin.data();
}

PinWindow *PinBoard::show(const QImage &image, const std::optional<QRect> &frame)
{
    if (image.isNull())
        return nullptr;
    QRect start;
    QScreen *primary = QGuiApplication::primaryScreen();
    // The conversion needs the primary screen's geometry, so without a primary screen a given
    // frame is ignored and the pin is placed like one without a frame.
    if (frame && primary) {
        start = GlobalCoordinates::fromModel(QRectF(*frame), QRectF(primary->geometry())).toRect();
    } else {
        QScreen *screen = ScreenHelpers::pointerScreen();
        if (!screen)
            screen = primary;
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        // The count is taken before the new pin is appended, so the first pin opens with no
        // cascade offset.
        start = PinGeometry::startFrame(
            image.size(), screen ? screen->devicePixelRatio() : 1.0, available, int(m_pins.size()));
    }
    auto *pin = new PinWindow(image, start);
    m_pins.append(pin);
    // The pin is still sending its own signal here, so it is deleted later, not at once.
    connect(pin, &PinWindow::closed, this, [this, pin] {
        m_pins.removeAll(QPointer<PinWindow>(pin));
        pin->deleteLater();
        Q_EMIT pinsChanged();
    });
    m_allHidden = false;
    // Walks in opening order, so the new pin is brought to the front last.
    for (const QPointer<PinWindow> &each : std::as_const(m_pins)) {
        if (each)
            each->showInFront();
    }
    Q_EMIT pinsChanged();
    return pin;
}

QList<PinWindow *> PinBoard::pins() const
{
    QList<PinWindow *> open;
    for (const QPointer<PinWindow> &pin : m_pins) {
        if (pin)
            open.append(pin);
    }
    return open;
}

void PinBoard::setAllHidden(bool hidden)
{
    m_allHidden = hidden;
    for (PinWindow *pin : pins()) {
        if (hidden)
            pin->hide();
        else
            pin->showInFront();
    }
}

void PinBoard::closeAll()
{
    // Each close takes its pin out of the list: walk a copy.
    for (PinWindow *pin : pins())
        pin->close();
}
