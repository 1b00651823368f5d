#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

// A card on a plain page, the kind of object the selection overlay snaps to: a white card with a
// darker one-pixel border and a button near its lower-left corner, on an even light grey. The card's
// own picture (border included) is what a capture of it must hold.
namespace CardPicture {

inline QRect buttonIn(const QRect &card)
{
    return QRect(card.left() + 16, card.bottom() - 40, 72, 24);
}

// A point on the card's plain white, away from its button and from its edges.
inline QPoint restingPointIn(const QRect &card)
{
    return QPoint(card.left() + card.width() * 3 / 4, card.top() + card.height() / 3);
}

inline QImage picture(const QSize &size, const QRect &card)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(236, 238, 242));
    QPainter painter(&image);
    painter.fillRect(card, QColor(150, 156, 170));
    painter.fillRect(card.adjusted(1, 1, -1, -1), Qt::white);
    painter.fillRect(buttonIn(card), QColor(0, 110, 230));
    return image;
}

} // namespace CardPicture
