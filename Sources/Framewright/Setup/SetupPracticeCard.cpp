#include "Framewright/Setup/SetupPracticeCard.h"

#include "Framewright/Design/CornerBrackets.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HeldPress.h"
#include "Framewright/Design/SizeUnit.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Setup/SetupPracticePicture.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal cornerRadius = 10;
constexpr qreal bracketArm = 21;
constexpr qreal bracketWidth = 3;
constexpr qreal readoutHeight = 26;
constexpr qreal readoutPadding = 12;
constexpr qreal readoutSpacing = 8;
constexpr qreal readoutGap = 8;

QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

SetupPracticeCard::SetupPracticeCard(QWidget *parent) : QWidget(parent)
{
    setFixedSize(SetupPracticePicture::cardSize.toSize());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::CrossCursor);
}

void SetupPracticeCard::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so that the window's background drag does not move the window instead.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The area selection that opens takes the drag this press begins.
    HeldPress::note(event->globalPosition().toPoint());
    emit practiceRequested();
}

void SetupPracticeCard::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

QString SetupPracticeCard::readout()
{
    const QRectF area = SetupPracticePicture::practiceArea;
    return QStringLiteral("%1 \u00d7 %2").arg(qRound(area.width())).arg(qRound(area.height()));
}

void SetupPracticeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    paintBackground(painter);
    paintBrackets(painter);
    paintReadout(painter);
    painter.setClipping(false);

    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    painter.setPen(QPen(border, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
}

void SetupPracticeCard::paintBackground(QPainter &painter) const
{
    const QRectF card(rect());
    if (m_picture.isNull()) {
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.32f, 0.32f, 0.32f));
        gradient.setColorAt(1, QColor::fromRgbF(0.15f, 0.15f, 0.15f));
        painter.fillRect(card, gradient);
        return;
    }
    // Fills the card with the aspect ratio kept, centred; the clip cuts what overflows.
    const QSizeF filled = QSizeF(m_picture.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(card.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
    painter.drawImage(target, m_picture);
}

void SetupPracticeCard::paintBrackets(QPainter &painter) const
{
    const QRectF area = SetupPracticePicture::practiceArea;
    // The stroke is centred on the path, so its inner edge lies on the practice area's edge.
    const QRectF frame = area.adjusted(-bracketWidth / 2, -bracketWidth / 2, bracketWidth / 2, bracketWidth / 2);
    const QPainterPath path = CornerBrackets(bracketArm).path(frame);
    const auto stroke = [&painter, &path](const QColor &colour, qreal width, QPointF offset) {
        QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path.translated(offset));
    };
    // Two soft shadows, a wide faint one below and a tight one around, then the white line.
    stroke(QColor::fromRgbF(0, 0, 0, 0.12f), bracketWidth + 6, QPointF(0, 2));
    stroke(QColor::fromRgbF(0, 0, 0, 0.25f), bracketWidth + 2, QPointF(0, 2));
    stroke(QColor::fromRgbF(0, 0, 0, 0.45f), bracketWidth + 1, QPointF(0, 0));
    stroke(Theme::frame(), bracketWidth, QPointF(0, 0));
}

void SetupPracticeCard::paintReadout(QPainter &painter) const
{
    QFont numbers = Theme::tabular(sized(font(), 13, QFont::DemiBold));
    numbers.setStretch(QFont::Expanded);
    const QFont unit = sized(font(), 11);
    const QString size = readout();
    const QString unitText = Theme::sizeUnit();
    const QFontMetricsF numberMetrics(numbers);
    const QFontMetricsF unitMetrics(unit);
    const qreal width = readoutPadding * 2 + numberMetrics.horizontalAdvance(size) + readoutSpacing
        + unitMetrics.horizontalAdvance(unitText);
    const QRectF area = SetupPracticePicture::practiceArea;
    const QRectF plate(area.left(), area.bottom() + readoutGap, width, readoutHeight);
    GlassBackground::paint(painter, plate, GlassShape::capsule(), palette(), true);

    // Both texts stand on the first one's baseline.
    const qreal baseline = plate.center().y() + (numberMetrics.ascent() - numberMetrics.descent()) / 2;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(numbers);
    const qreal x = plate.left() + readoutPadding;
    painter.drawText(QPointF(x, baseline), size);
    painter.setPen(Theme::ink2().resolve(palette()));
    painter.setFont(unit);
    painter.drawText(QPointF(x + numberMetrics.horizontalAdvance(size) + readoutSpacing, baseline), unitText);
}
