/*
 * Lays out a capsule with an icon on the left and two lines of text beside it. The constructor
 * builds the row once, and setLabel then changes the contents and resizes the frame to suit.
 */
#include "Framewright/Selection/WindowPickLabel.h"

#include "Framewright/Design/ElidingLabel.h"
#include "Framewright/Design/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 28;
constexpr int capsuleHeight = 44;

} // namespace

WindowPickLabel::WindowPickLabel(QWidget *parent) : GlassFrame(GlassShape::capsule(), nullptr, parent)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(10, 0, 16, 0);
    row->setSpacing(10);
    m_icon = new QLabel;
    m_icon->setFixedSize(iconSide, iconSide);
    // An icon of another size is scaled into the fixed 28 pixel square.
    m_icon->setScaledContents(true);
    row->addWidget(m_icon);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->setContentsMargins(0, 0, 0, 0);
    m_app = new ElidingLabel;
    m_app->setMaximumLines(1);
    m_app->setElideMode(Qt::ElideMiddle);
    QFont appFont = m_app->font();
    appFont.setPixelSize(15);
    appFont.setWeight(QFont::DemiBold);
    m_app->setFont(appFont);
    m_detail = new ElidingLabel;
    m_detail->setMaximumLines(1);
    m_detail->setElideMode(Qt::ElideMiddle);
    QFont detailFont = Theme::tabular(m_detail->font());
    detailFont.setPixelSize(11);
    m_detail->setFont(detailFont);
    m_detail->setTextColor(Theme::ink2().resolve());
    // Equal stretches above and below keep the two lines together in the middle of the 44 pixel
    // row.
    lines->addStretch();
    lines->addWidget(m_app);
    lines->addWidget(m_detail);
    lines->addStretch();
    // The stretch factor gives the text the width left over by the icon.
    row->addLayout(lines, 1);
    content->setFixedHeight(capsuleHeight);
    setContent(content);
}

void WindowPickLabel::setLabel(const QImage &icon, const QString &app, const QString &detail)
{
    // A hidden widget takes no room in the layout, so without an icon the text moves to the left
    // margin.
    m_icon->setVisible(!icon.isNull());
    m_icon->setPixmap(QPixmap::fromImage(icon));
    m_app->setText(app);
    m_detail->setText(detail);
    adjustSize();
}

QString WindowPickLabel::app() const
{
    return m_app->text();
}

QString WindowPickLabel::detail() const
{
    return m_detail->text();
}
