#pragma once

#include "Framewright/Services/PinController.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class PinWindow;

// The open pins, in the order they were opened: every pin is made here, and a pin leaves when it
// closes, by whatever road. GUI thread only.
class PinBoard : public QObject, public PinController
{
    Q_OBJECT

public:
    explicit PinBoard(QObject *parent = nullptr);
    ~PinBoard() override;

    // Opens a pin of the image and shows every hidden pin again. `frame` is in the model's global
    // points (origin at the primary display's lower-left corner, y upward); without one the pin opens
    // on the pointer's screen, cascaded by the pins already open.
    PinWindow *show(const QImage &image, const std::optional<QRect> &frame);
    QList<PinWindow *> pins() const;

    int pinCount() const override { return int(m_pins.size()); }
    bool allHidden() const override { return m_allHidden; }
    void setAllHidden(bool hidden) override;
    void closeAll() override;

Q_SIGNALS:
    void pinsChanged();

private:
    QList<QPointer<PinWindow>> m_pins;
    bool m_allHidden = false;
};
