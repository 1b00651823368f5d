#include "Framewright/Design/ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

ElidingLabel::ElidingLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidingLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidingLabel::setMaximumLines(int lines)
{
    m_maximumLines = qMax(1, lines);
    updateGeometry();
    update();
}

void ElidingLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void ElidingLabel::setTextColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor ElidingLabel::textColor() const
{
    return m_color.value_or(palette().color(QPalette::WindowText));
}

QStringList ElidingLabel::lines(int width) const
{
    QStringList result;
    if (m_text.isEmpty() || width <= 0)
        return result;
    const QFontMetricsF metrics(font());
    if (m_maximumLines == 1) {
        result.append(metrics.elidedText(m_text, m_elideMode, width));
        return result;
    }
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int lineIndex = 0;; ++lineIndex) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lineIndex == m_maximumLines - 1) {
            // The last line takes the rest of the text, elided at its end.
            const QString rest = m_text.mid(line.textStart());
            result.append(metrics.elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        result.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

int ElidingLabel::heightForWidth(int width) const
{
    const int count = qMax<qsizetype>(1, lines(width).size());
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * count));
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int width = int(std::ceil(metrics.horizontalAdvance(m_text)));
    return QSize(width, int(std::ceil(metrics.lineSpacing())));
}

QSize ElidingLabel::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColor());
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString &line : lines(width())) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void ElidingLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
