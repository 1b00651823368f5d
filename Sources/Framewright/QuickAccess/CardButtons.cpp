#include "Framewright/QuickAccess/CardButtons.h"

#include "Framewright/Design/FadingLayer.h"
#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/QuickAccess/ClickOrDrag.h"
#include "Framewright/QuickAccess/HoverTracker.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {

const QColor hoverFill(255, 255, 255, int(0.08 * 255));
constexpr qreal symbolGap = 4;
constexpr qreal labelLeading = 7;
constexpr qreal labelTrailing = 9;
constexpr qreal symbolOnlyPadding = 7;

QSizeF searchSymbolSize(const QFont &font)
{
    const qreal side = QFontMetricsF(font).height();
    return { side, side };
}

} // namespace

namespace CardGlass {

void paint(QPainter &painter, const QRectF &rect, const GlassShape &shape, const QPalette &palette, bool translucent)
{
    GlassBackground::paint(painter, rect, shape, palette, translucent);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, int(0.10 * 255)), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.path(rect.adjusted(0.25, 0.25, -0.25, -0.25)));
    painter.restore();
}

} // namespace CardGlass

CardButton::CardButton(const QString &help, const QuickAccessControls &controls, QWidget *parent)
    : QWidget(parent), m_controls(controls), m_clickOrDrag(new ClickOrDrag(this))
{
    setHelp(help);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_clickOrDrag->setDragsEnabled(false);
    auto *hover = new HoverTracker(this);
    connect(hover, &HoverTracker::hoverChanged, this, [this](bool inside) {
        m_hovering = inside;
        update();
    });
    connect(m_clickOrDrag, &ClickOrDrag::pressedChanged, this, [this](bool pressed) {
        m_pressed = pressed;
        update();
    });
    connect(m_clickOrDrag, &ClickOrDrag::clicked, this, &CardButton::clicked);
    connect(m_clickOrDrag, &ClickOrDrag::dragStarted, this, &CardButton::dragStarted);
}

void CardButton::setHelp(const QString &help)
{
    m_help = help;
    setToolTip(help);
    setAccessibleName(help);
}

bool CardButton::dragsEnabled() const
{
    return m_clickOrDrag->dragsEnabled();
}

void CardButton::setDragsEnabled(bool enabled)
{
    m_clickOrDrag->setDragsEnabled(enabled);
}

bool CardButton::isTranslucentWindow() const
{
    return window() && window()->testAttribute(Qt::WA_TranslucentBackground);
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    const qreal faded = FadingLayer::opacityOf(this);
    painter.setOpacity(faded);
    if (m_pressed) {
        painter.setOpacity(0.75 * faded);
        painter.translate(bounds.center());
        painter.scale(0.97, 0.97);
        painter.translate(-bounds.center());
    }
    paintLabel(painter, bounds, m_hovering);
}

QuickCornerButton::QuickCornerButton(
    const QString &symbol, const QString &help, const QuickAccessControls &controls, QWidget *parent)
    : CardButton(help, controls, parent), m_symbol(symbol)
{
    setFixedSize(sizeHint());
}

QSize QuickCornerButton::sizeHint() const
{
    const int side = int(std::lround(m_controls.corner));
    return { side, side };
}

void QuickCornerButton::paintLabel(QPainter &painter, const QRectF &rect, bool hovering)
{
    CardGlass::paint(painter, rect, GlassShape::circle(), palette(), isTranslucentWindow());
    if (hovering) {
        QPainterPath circle;
        circle.addEllipse(rect);
        painter.fillPath(circle, hoverFill);
    }
    const qreal side = m_controls.symbol + 2;
    const QRectF symbolRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    SymbolIcons::icon(m_symbol).paint(&painter, symbolRect.toAlignedRect());
}

QuickPillButton::QuickPillButton(
    const QString &title, const QString &help, const QuickAccessControls &controls, QWidget *parent)
    : CardButton(help, controls, parent), m_title(title)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont QuickPillButton::titleFont() const
{
    QFont f = font();
    f.setPointSizeF(m_controls.pillFont);
    f.setWeight(QFont::Medium);
    return f;
}

void QuickPillButton::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    updateGeometry();
    update();
}

void QuickPillButton::setDone(bool done)
{
    if (done == m_done)
        return;
    m_done = done;
    update();
}

QSize QuickPillButton::sizeHint() const
{
    const qreal width = QFontMetricsF(titleFont()).horizontalAdvance(m_title) + 2 * m_controls.pillPadding;
    return { int(std::ceil(width)), int(std::lround(m_controls.pillHeight)) };
}

void QuickPillButton::paintLabel(QPainter &painter, const QRectF &rect, bool hovering)
{
    if (hovering)
        painter.fillRect(rect, hoverFill);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(titleFont());
    if (!m_done) {
        painter.drawText(rect, Qt::AlignCenter, m_title);
        return;
    }
    const qreal side = m_controls.pillFont + 2;
    SymbolIcons::icon(QStringLiteral("checkmark"))
        .paint(
            &painter, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side).toAlignedRect());
}

QuickSearchButton::QuickSearchButton(const QuickAccessControls &controls, QWidget *parent)
    : CardButton(QString(), controls, parent), m_ring(new IntelligenceRing(GlassShape::capsule(), 1.5, false, this))
{
    setFixedHeight(int(std::lround(m_controls.searchHeight())));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setState(false, std::nullopt);
}

void QuickSearchButton::setState(bool searching, const std::optional<Outcome> &outcome)
{
    m_searching = searching;
    m_outcome = outcome;
    setHelp(searching ? QStringLiteral("Searching. Click to cancel.")
                      : QStringLiteral("Search this: recognise it on your computer and search the web"));
    setAccessibleName(searching ? QStringLiteral("Searching") : QStringLiteral("Search this"));
    m_ring->setTurning(searching);
    m_ring->setVisible(searching);
    updateGeometry();
    update();
}

QString QuickSearchButton::longLabel(bool searching, bool hovering, const std::optional<Outcome> &outcome)
{
    if (searching)
        return hovering ? QStringLiteral("Cancel") : QStringLiteral("Searching…");
    return outcome ? outcome->message : QStringLiteral("Search this");
}

QString QuickSearchButton::shortLabel(bool searching, bool hovering, const std::optional<Outcome> &outcome)
{
    if (searching)
        return hovering ? QStringLiteral("Cancel") : QStringLiteral("Searching");
    return outcome ? outcome->shortMessage : QStringLiteral("Search");
}

QFont QuickSearchButton::labelFont() const
{
    QFont f = font();
    f.setPointSizeF(m_controls.searchFont());
    f.setWeight(QFont::Medium);
    return f;
}

qreal QuickSearchButton::labelWidth(const QString &text) const
{
    const QFont f = labelFont();
    return labelLeading + searchSymbolSize(f).width() + symbolGap + QFontMetricsF(f).horizontalAdvance(text)
        + labelTrailing;
}

QString QuickSearchButton::shownLabel() const
{
    const QString full = longLabel(m_searching, isHovering(), m_outcome);
    if (labelWidth(full) <= width())
        return full;
    const QString brief = shortLabel(m_searching, isHovering(), m_outcome);
    if (labelWidth(brief) <= width())
        return brief;
    return {};
}

QSize QuickSearchButton::sizeHint() const
{
    return { int(std::ceil(labelWidth(longLabel(m_searching, false, m_outcome)))),
        int(std::lround(m_controls.searchHeight())) };
}

QSize QuickSearchButton::minimumSizeHint() const
{
    const qreal symbolOnly = 2 * symbolOnlyPadding + searchSymbolSize(labelFont()).width();
    return { int(std::ceil(symbolOnly)), int(std::lround(m_controls.searchHeight())) };
}

void QuickSearchButton::resizeEvent(QResizeEvent *event)
{
    m_ring->setGeometry(rect());
    CardButton::resizeEvent(event);
}

void QuickSearchButton::paintLabel(QPainter &painter, const QRectF &rect, bool hovering)
{
    CardGlass::paint(painter, rect, GlassShape::capsule(), palette(), isTranslucentWindow());
    if (hovering)
        painter.fillPath(GlassShape::capsule().path(rect), hoverFill);
    const QFont f = labelFont();
    const QString text = shownLabel();
    const QSizeF symbol = searchSymbolSize(f);
    const qreal contentWidth = text.isEmpty() ? symbol.width() : labelWidth(text) - labelLeading - labelTrailing;
    qreal x = rect.center().x() - contentWidth / 2;
    const QRectF symbolRect(x, rect.center().y() - symbol.height() / 2, symbol.width(), symbol.height());
    SymbolIcons::icon(QStringLiteral("magnifyingglass")).paint(&painter, symbolRect.toAlignedRect());
    if (text.isEmpty())
        return;
    x += symbol.width() + symbolGap;
    painter.setFont(f);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}
