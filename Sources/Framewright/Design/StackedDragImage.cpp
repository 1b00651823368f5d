#include "Framewright/Design/StackedDragImage.h"

#include "FramewrightPixels/Blur/GaussianBlur.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace StackedDragImage {

namespace {

// Degrees, counter-clockwise as the user sees them.
constexpr std::array<qreal, 3> turns { 0, -3, 6 };
constexpr qreal shadowBlur = 24;
constexpr qreal shadowDrop = 8;

QImage cardShadow(const QRectF &card, qreal dpr)
{
    const int room = int(shadowBlur);
    QImage mask((QSizeF(card.width() + 2 * room, card.height() + 2 * room) * dpr).toSize(),
        QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(QRectF(room, room, card.width(), card.height()), cardRadius, cardRadius);
        p.fillPath(path, QColor(0, 0, 0, int(0.22 * 255)));
    }
    QImage shadow = GaussianBlur::blurred(mask, shadowBlur / 2 * dpr);
    shadow.setDevicePixelRatio(dpr);
    return shadow;
}

} // namespace

QImage image(const QList<QImage> &pictures, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QImage result((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(dpr);
    result.fill(Qt::transparent);
    const qsizetype count = std::min<qsizetype>(pictures.size(), qsizetype(turns.size()));
    if (count == 0)
        return result;

    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const QRectF card(
        centre.x() - cardSize.width() / 2.0, centre.y() - cardSize.height() / 2.0, cardSize.width(), cardSize.height());
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, cardRadius, cardRadius);
    const QImage shadow = cardShadow(card, dpr);

    for (qsizetype i = count - 1; i >= 0; --i) {
        painter.save();
        // Qt's y grows downwards, so a counter-clockwise turn is a negative angle here.
        painter.translate(centre);
        painter.rotate(-turns[size_t(i)]);
        painter.translate(-centre);
        painter.drawImage(QPointF(card.left() - shadowBlur, card.top() - shadowBlur + shadowDrop), shadow);
        painter.fillPath(cardPath, Qt::white);
        painter.setClipPath(cardPath);
        const QImage &picture = pictures[i];
        if (!picture.isNull() && picture.width() > 0 && picture.height() > 0) {
            const qreal across = card.width() / picture.width();
            const qreal down = card.height() / picture.height();
            const qreal scale = i == 0 ? std::max(across, down) : std::min(across, down);
            const QSizeF drawn(picture.width() * scale, picture.height() * scale);
            const qreal x = card.center().x() - drawn.width() / 2;
            const qreal y = i == 0 ? card.top() : card.center().y() - drawn.height() / 2;
            painter.drawImage(QRectF(QPointF(x, y), drawn), picture);
        }
        painter.setClipping(false);
        painter.setPen(QPen(QColor(0, 0, 0, int(0.15 * 255)), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cardPath);
        painter.restore();
    }
    return result;
}

} // namespace StackedDragImage
