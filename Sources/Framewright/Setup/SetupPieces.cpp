#include "Framewright/Setup/SetupPieces.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int rowMinimumHeight = 54;
constexpr qreal groupRadius = 10;
constexpr qreal capRadius = 10;
constexpr int capMinimumSide = 46;
constexpr int capPadding = 10;
constexpr qreal capShadowOffset = 1.5;

QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

void useSecondaryInk(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::ink2().resolve(label->palette()));
    label->setPalette(palette);
}

// A label in the secondary ink that follows the palette.
class SecondaryLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ParentChange) {
            setPalette(QPalette());
            useSecondaryInk(this);
        }
        QLabel::changeEvent(event);
    }
};

} // namespace

QColor setupGroupFill(const QPalette &palette)
{
    return Theme::isDark(palette) ? QColor::fromRgbF(0.151f, 0.151f, 0.156f) : QColor::fromRgbF(0.964f, 0.964f, 0.967f);
}

SetupRow::SetupRow(
    const QString &symbol, const QString &title, const QString &detail, QWidget *accessory, QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(rowMinimumHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);

    auto *icon = new QLabel(this);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SymbolIcons::icon(symbol).pixmap(16, 16));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setFont(sized(font(), 13));
    texts->addWidget(titleLabel);
    m_detail = new SecondaryLabel(detail, this);
    m_detail->setFont(sized(font(), 11));
    m_detail->setWordWrap(true);
    useSecondaryInk(m_detail);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    if (accessory) {
        accessory->setParent(this);
        row->addWidget(accessory, 0, Qt::AlignVCenter);
    }
}

void SetupRow::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

QString SetupRow::detail() const
{
    return m_detail->text();
}

SetupOn::SetupOn(const QString &word, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_mark = new QLabel(this);
    row->addWidget(m_mark);
    auto *on = new QLabel(word, this);
    on->setFont(sized(font(), 13, QFont::DemiBold));
    row->addWidget(on);
    setAccessibleName(word);
    updateMark();
}

void SetupOn::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        updateMark();
    QWidget::changeEvent(event);
}

void SetupOn::updateMark()
{
    const QColor ink = palette().color(QPalette::WindowText);
    m_mark->setPixmap(SymbolIcons::fallbackIcon(QStringLiteral("checkmark"), ink).pixmap(12, 12));
}

SetupRule::SetupRule(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SetupRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::rule(palette()));
}

SetupGroup::SetupGroup(QWidget *parent) : QWidget(parent)
{ }

void SetupGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(plate, groupRadius, groupRadius);
    painter.fillPath(path, setupGroupFill(palette()));
    painter.setPen(QPen(Theme::rule(palette()), 0.5));
    painter.drawPath(path);
}

SetupKeyCap::SetupKeyCap(const QString &key, QWidget *parent) : QWidget(parent), m_key(key)
{
    setFont(sized(font(), 26, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key);
}

QSize SetupKeyCap::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(std::max(capMinimumSide, metrics.horizontalAdvance(m_key) + 2 * capPadding),
        std::max(capMinimumSide, metrics.height()) + int(std::ceil(capShadowOffset)));
}

SetupKeyCap::Look SetupKeyCap::look(const QPalette &palette)
{
    if (Theme::isDark(palette))
        return { QColor::fromRgbF(0.173f, 0.173f, 0.18f), 0.6, QColor::fromRgbF(1, 1, 1, 0.14f) };
    return { palette.color(QPalette::Active, QPalette::Base), 0.14, QColor::fromRgbF(0, 0, 0, 0.2f) };
}

void SetupKeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(palette());
    const QRectF cap(0, 0, width(), height() - std::ceil(capShadowOffset));
    QPainterPath path;
    path.addRoundedRect(cap, capRadius, capRadius);

    QColor shadow = Qt::black;
    shadow.setAlphaF(float(colours.shadowOpacity));
    painter.fillPath(path.translated(0, capShadowOffset), shadow);
    painter.fillPath(path, colours.cap);
    QPainterPath inner;
    inner.addRoundedRect(cap.adjusted(0.25, 0.25, -0.25, -0.25), capRadius - 0.25, capRadius - 0.25);
    painter.setPen(QPen(colours.border, 0.5));
    painter.drawPath(inner);

    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(cap, Qt::AlignCenter, m_key);
}
