#include "Framewright/Design/KeyCap.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int fontPixels = 11;
constexpr int padding = 5;
constexpr int minimumCapWidth = 20;
constexpr int minimumCapHeight = 18;
constexpr qreal cornerRadius = 5;
constexpr qreal plateOpacity = 0.08;

} // namespace

KeyCap::KeyCap(const QString &key, QWidget *parent) : QWidget(parent), m_key(key)
{
    QFont capFont = font();
    capFont.setPixelSize(fontPixels);
    capFont.setWeight(QFont::Medium);
    setFont(capFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KeyCap::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(qMax(minimumCapWidth, metrics.horizontalAdvance(m_key) + 2 * padding),
        qMax(minimumCapHeight, metrics.height()));
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor text = palette().color(QPalette::WindowText);
    QColor plate = text;
    plate.setAlphaF(float(plateOpacity));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, plate);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_key);
}
