#include "Framewright/Design/LiveDot.h"

#include "Framewright/Design/Theme.h"

#include <QPainter>

LiveDot::LiveDot(int diameter, QWidget *parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LiveDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::live().resolve(palette()));
    painter.drawEllipse(QRectF(rect()));
}
