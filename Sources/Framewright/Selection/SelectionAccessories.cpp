/*
 * Builds the small glass-backed widgets of a selection view and draws the parts that Qt's stock
 * widgets don't. A frame gets its content widget first and is then tied to that content's size
 * hint, so the order in the constructors matters. Text setters pass the new text to the content
 * widget and then resize the frame around it. Clicks travel from the inner buttons to callbacks
 * given at construction, and an empty callback is ignored. The confirm button, the read-out text
 * and the tips button compute their own size hints, which must stay in step with what their paint
 * code draws.
 */
#include "Framewright/Selection/SelectionAccessories.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Selection/SelectionTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int confirmBarHeight = 52;
constexpr int confirmBarPadding = 8;
constexpr int confirmBarSpacing = 6;
constexpr int confirmLabelSpacing = 7;
constexpr int recordDot = 10;
constexpr int buttonPadding = 12; // the HUD button's own horizontal padding
constexpr int buttonMinimumWidth = 36;
constexpr int buttonMinimumHeight = 32;

// The key named in words, as Linux keyboards and desktops name it.
QString confirmKey()
{
    return QStringLiteral("Enter");
}

constexpr int readoutHeight = 32;
constexpr int readoutPadding = 12;
constexpr int readoutSpacing = 8;

constexpr int messageHeight = 60;
constexpr int messagePadding = 25;

constexpr int tipsSide = 26;

// A widget of fixed content that a GlassFrame hosts: the frame follows its size hint.
void fixToContent(GlassFrame *frame)
{
    // The layout pins the frame to its size hint, so nothing outside can stretch it. The layout is
    // used without a null check, so the frame must already have one, which is why callers that set
    // content do so before this call.
    frame->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The read-out's text: the size and, smaller and dimmer, the unit, sharing one baseline.
class ReadoutText : public QWidget
{
public:
    ReadoutText()
    {
        m_sizeFont = font();
        m_sizeFont.setPixelSize(15);
        m_sizeFont.setWeight(QFont::DemiBold);
        m_sizeFont.setStretch(QFont::Expanded);
        m_sizeFont = Theme::tabular(m_sizeFont);
        m_unitFont = font();
        m_unitFont.setPixelSize(11);
        // Mouse events pass through the text to the widget underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(const QString &text, const QString &unit)
    {
        // Setting the same values again costs neither a new layout nor a repaint, which matters
        // when the size is reported repeatedly during a drag.
        if (text == m_text && unit == m_unit)
            return;
        m_text = text;
        m_unit = unit;
        // The size hint depends on both strings, so the surrounding layout has to be told. The
        // explicit repaint is still needed because new text may have the same width as the old.
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QString unit() const { return m_unit; }

    QSize sizeHint() const override
    {
        // With a size text 80 wide and a unit 15 wide this gives 80 + 8 + 15 + 2 × 12 = 127.
        // Without a unit the gap is dropped too, giving 104.
        int width = QFontMetrics(m_sizeFont).horizontalAdvance(m_text);
        if (!m_unit.isEmpty())
            width += readoutSpacing + QFontMetrics(m_unitFont).horizontalAdvance(m_unit);
        return QSize(width + 2 * readoutPadding, readoutHeight);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetrics sizeMetrics(m_sizeFont);
        // Centres the larger font's line vertically and then goes down to its baseline. With a
        // height of 32, a line height of 18 and an ascent of 14 the baseline is at 7 + 14 = 21.
        // Drawing at a point places text by its baseline, so the smaller unit can reuse the value.
        const qreal baseline = (height() - sizeMetrics.height()) / 2.0 + sizeMetrics.ascent();
        painter.setFont(m_sizeFont);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(readoutPadding, baseline), m_text);
        if (!m_unit.isEmpty()) {
            painter.setFont(m_unitFont);
            painter.setPen(Theme::ink2().resolve(palette()));
            painter.drawText(
                QPointF(readoutPadding + sizeMetrics.horizontalAdvance(m_text) + readoutSpacing, baseline), m_unit);
        }
    }

private:
    QFont m_sizeFont;
    QFont m_unitFont;
    QString m_text;
    QString m_unit;
};

} // namespace

ConfirmButton::ConfirmButton(const QString &word, bool dot, QWidget *parent)
    : HUDButton(QString(), parent), m_word(word), m_dot(dot)
{
    setProminent(true);
}

QSize ConfirmButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The same sum is made again in paintEvent, so a change to the label's parts belongs in both
    // places. With a word 50 wide, a key 34 wide and a dot, the content is 50 + 7 + 34 + 17 = 108
    // and the hint is 108 + 24 = 132 wide.
    int width = metrics.horizontalAdvance(m_word) + confirmLabelSpacing + metrics.horizontalAdvance(confirmKey());
    if (m_dot)
        width += recordDot + confirmLabelSpacing;
    return QSize(qMax(buttonMinimumWidth, width + 2 * buttonPadding), qMax(buttonMinimumHeight, metrics.height()));
}

void ConfirmButton::paintEvent(QPaintEvent *event)
{
    // The plate (with hover and press) is the HUD button's; the label is drawn here.
    HUDButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal factor = HUDButtonStyle::scale(state());
    const QPointF center = QRectF(rect()).center();
    // Moves the origin to the centre for the scaling and back again, so the label grows or shrinks
    // around the middle of the button, not its top-left corner.
    painter.translate(center);
    painter.scale(factor, factor);
    painter.translate(-center);
    const QColor label = HUDButtonStyle::labelColor(state(), std::nullopt, palette());
    const QFontMetrics metrics(font());
    const QString arrow = confirmKey();
    const int wordWidth = metrics.horizontalAdvance(m_word);
    const int arrowWidth = metrics.horizontalAdvance(arrow);
    const int contentWidth
        = (m_dot ? recordDot + confirmLabelSpacing : 0) + wordWidth + confirmLabelSpacing + arrowWidth;
    const QRectF r(rect());
    // Centres the content without counting padding. At the hinted width of 132 and a content width
    // of 108 this starts at 66 − 54 = 12, exactly the button padding; a wider button shares the
    // surplus between both sides.
    qreal x = r.center().x() - contentWidth / 2.0;
    if (m_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(label);
        painter.drawEllipse(QRectF(x, r.center().y() - recordDot / 2.0, recordDot, recordDot));
        x += recordDot + confirmLabelSpacing;
    }
    painter.setFont(font());
    painter.setPen(label);
    // The box is one unit wider than the measured word, which leaves slack for rounding. The next
    // position is still advanced by the measured width, so the slack doesn't shift the key.
    painter.drawText(QRectF(x, r.top(), wordWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_word);
    x += wordWidth + confirmLabelSpacing;
    QColor dimmed = label;
    // Multiplies the label's own alpha, so a label that is already translucent stays in
    // proportion: 0.5 becomes 0.3.
    dimmed.setAlphaF(label.alphaF() * 0.6f);
    painter.setPen(dimmed);
    painter.drawText(QRectF(x, r.top(), arrowWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, arrow);
}

QString ConfirmBar::confirmWord(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::record:
        return QStringLiteral("Record");
    case SelectionMode::scroll:
        return QStringLiteral("Start");
    // Every mode other than record and scroll ends up here, including any added later.
    default:
        return QStringLiteral("Capture");
    }
}

ConfirmBar::ConfirmBar(SelectionMode mode, QWidget *accessory, std::function<void()> confirm,
    std::function<void()> cancel, QWidget *parent)
    : GlassFrame(GlassShape::capsule(), nullptr, parent), m_accessory(accessory)
{
    // Created without a parent. Widgets added to its layout become its children, and that includes
    // the accessory passed in by the caller.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(confirmBarPadding, 0, confirmBarPadding, 0);
    layout->setSpacing(confirmBarSpacing);
    // The accessory is optional; without one the divider and its extra spacing are left out as
    // well, so Cancel comes first.
    if (accessory) {
        layout->addWidget(accessory, 0, Qt::AlignVCenter);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(22);
        layout->addSpacing(2);
        layout->addWidget(divider, 0, Qt::AlignVCenter);
        layout->addSpacing(2);
    }
    m_cancel = new HUDButton(QStringLiteral("Cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel (Esc)"));
    layout->addWidget(m_cancel, 0, Qt::AlignVCenter);
    const QString word = confirmWord(mode);
    m_confirm = new ConfirmButton(word, mode == SelectionMode::record);
    m_confirm->setToolTip(word + QStringLiteral(" (Return)"));
    layout->addWidget(m_confirm, 0, Qt::AlignVCenter);
    row->setFixedHeight(confirmBarHeight);
    setContent(row);
    fixToContent(this);
    // The callback is moved into the connection, which ends with the bar. The check is needed
    // because calling an empty std::function throws.
    connect(m_cancel, &QAbstractButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
    connect(m_confirm, &QAbstractButton::clicked, this, [confirm = std::move(confirm)] {
        if (confirm)
            confirm();
    });
}

SizeReadout::SizeReadout(QWidget *parent) : GlassFrame(GlassShape::capsule(), new ReadoutText, parent)
{
    fixToContent(this);
}

void SizeReadout::setValues(const QSizeF &size, qreal scale, const QString &unit)
{
    // The cast is unchecked and relies on the constructor having installed a ReadoutText as the
    // content, so the content must not be replaced by another type.
    static_cast<ReadoutText *>(content())->set(SelectionTexts::sizeText(size.width(), size.height(), scale), unit);
    // Comes after the text change, because the size hint is computed from the new text.
    adjustSize();
}

QString SizeReadout::text() const
{
    return static_cast<ReadoutText *>(content())->text();
}

QString SizeReadout::unit() const
{
    return static_cast<ReadoutText *>(content())->unit();
}

ScreenMessage::ScreenMessage(QWidget *parent) : GlassFrame(GlassShape::capsule(), nullptr, parent)
{
    auto *label = new QLabel;
    // Starts from the label's own font, so family and weight are kept and just the size changes.
    QFont labelFont = label->font();
    labelFont.setPixelSize(20);
    label->setFont(labelFont);
    // The side margins count towards the label's size hint. With wrapping off, a text 200 wide
    // gives a message of 250 × 60, and longer text makes it wider, never taller.
    label->setContentsMargins(messagePadding, 0, messagePadding, 0);
    label->setFixedHeight(messageHeight);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    setContent(label);
    fixToContent(this);
}

void ScreenMessage::setText(const QString &text)
{
    // Relies on the QLabel set in the constructor, as the cast is unchecked.
    static_cast<QLabel *>(content())->setText(text);
    adjustSize();
}

QString ScreenMessage::text() const
{
    return static_cast<QLabel *>(content())->text();
}

TipsButton::TipsButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    // Clicking the button leaves the keyboard focus where it was, so keys keep going to the same
    // widget.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(QStringLiteral("Scrolling Capture tips"));
    // The question mark is painted by hand and never set as the button's text, so assistive tools
    // need a name from here.
    setAccessibleName(QStringLiteral("Scrolling Capture tips"));
    QFont symbolFont = font();
    symbolFont.setPixelSize(11);
    symbolFont.setBold(true);
    setFont(symbolFont);
}

QSize TipsButton::sizeHint() const
{
    return QSize(tipsSide, tipsSide);
}

void TipsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    // The hover disc is the text colour at 8 %, so it follows the palette. It fills the same
    // ellipse that hitButton tests.
    if (m_hovering) {
        QColor fill = primary;
        fill.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
    }
    painter.setPen(primary);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
}

void TipsButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TipsButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool TipsButton::hitButton(const QPoint &pos) const
{
    // Limits clicks to the inscribed circle. The half-unit offset tests the middle of the pixel:
    // for the 26-unit button, pixel (0, 0) is tested at (0.5, 0.5), about 17.7 from the centre and
    // outside the radius of 13, so the corners don't react.
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

TipsButtonFrame::TipsButtonFrame(std::function<void()> action, QWidget *parent)
    : GlassFrame(GlassShape::circle(), nullptr, parent)
{
    m_button = new TipsButton;
    setContent(m_button);
    fixToContent(this);
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}
