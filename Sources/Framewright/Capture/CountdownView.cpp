#include "Framewright/Capture/CountdownView.h"

#include "Framewright/Design/CornerBrackets.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/KeyCap.h"
#include "Framewright/Design/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

CountdownView::CountdownView(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(16);
    m_number = new QLabel;
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setFixedSize(circle, circle);
    QFont font = Theme::tabular(m_number->font());
    font.setPixelSize(64);
    font.setWeight(QFont::DemiBold);
    font.setStretch(QFont::Expanded);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    m_number->setFont(font);
    column->addWidget(glass(m_number, GlassShape::circle()), 0, Qt::AlignHCenter);

    auto *cancel = new HUDButton;
    cancel->setToolTip(QStringLiteral("Cancel the self-timer"));
    cancel->setFixedHeight(32);
    auto *row = new QHBoxLayout(cancel);
    row->setContentsMargins(8, 0, 14, 0);
    row->setSpacing(8);
    row->addWidget(new KeyCap(QStringLiteral("Esc")));
    auto *words = new QLabel(QStringLiteral("Cancel"));
    QFont wordsFont = words->font();
    wordsFont.setPixelSize(13);
    wordsFont.setWeight(QFont::Medium);
    words->setFont(wordsFont);
    words->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(words);
    cancel->setMinimumWidth(row->sizeHint().width());
    connect(cancel, &QAbstractButton::clicked, this, &CountdownView::cancelRequested);
    column->addWidget(glass(cancel, GlassShape::capsule()), 0, Qt::AlignHCenter);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CountdownView::setRemaining(int remaining)
{
    m_number->setText(QString::number(remaining));
    m_number->setAccessibleName(QStringLiteral("Capturing in %1 seconds").arg(remaining));
}

QString CountdownView::number() const
{
    return m_number->text();
}

CountdownOutline::CountdownOutline(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CountdownOutline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    painter.setPen(QPen(Theme::frameOutline(), 3));
    painter.drawRect(area.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(Theme::frame(), 1.5));
    painter.drawRect(area.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap));
    painter.drawPath(CornerBrackets(24).path(area.adjusted(-4, -4, 4, 4)));
}
