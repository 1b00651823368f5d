/*
 * Draws the controls over a pin and turns clicks and drags on them into signals. The strip does
 * not write to the model: a drag emits editingOpacity(true), then a run of opacityChosen values,
 * then editingOpacity(false), and the new opacity becomes visible when the model's changed signal
 * repaints the slider and runs refresh. The slider and the two text labels are separate drag
 * sources that feed the same pair of signals. The width decides which of the opacity controls are
 * shown, and this is worked out again on each resize.
 */
#include "Framewright/Pins/PinStrip.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Pins/PinModel.h"
#include "Framewright/Pins/PinStripMath.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Three buttons of 28 and the two gaps of 2 between them, 88 in all. It has to follow the button
// size and the row spacing set below, because arrange() subtracts it from the strip's width.
constexpr int buttonsWidth = 3 * 28 + 2 * 2;
// The left and right margins of the opacity area, 14 together; keep them equal to the margins
// given to its layout in the PinStrip constructor.
constexpr int areaPadding = 8 + 6;
// Without a compositor nothing shows through a window: a faded pin fades into its own plate.
QString withoutCompositor(const QString &help)
{
    return FloatingWindowHints::compositorRunning() ? help
                                                    : help
            + QStringLiteral(
                " (without a compositor the pin fades into its own background, not into what lies beneath)");
}

// Taking the palette's text colour and varying just its alpha lets the fills follow a light or
// dark palette.
QColor primary(const QPalette &palette, qreal alpha)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(float(alpha));
    return color;
}

// Half the shorter side as radius gives round ends: a 28 by 28 button becomes a circle, a bar 4
// high gets ends of radius 2.
QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

PinStripButton::PinStripButton(const QString &symbol, const QString &help, QWidget *parent) : QAbstractButton(parent)
{
    setToolTip(help);
    setAccessibleName(help);
    // Without a focus policy a click on the button leaves the keyboard where it was, so the pin's
    // own key handling keeps working.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setSymbol(symbol);
    setFixedSize(28, 28);
}

void PinStripButton::setSymbol(const QString &symbol)
{
    setIcon(SymbolIcons::icon(symbol));
    update();
}

void PinStripButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed is tested first, so a button that is both hovered and pressed gets the stronger
    // fill.
    const qreal fill = isDown() ? 0.14 : m_hovering ? 0.08 : 0;
    if (fill > 0)
        painter.fillPath(capsule(rect()), primary(palette(), fill));
    if (isDown())
        painter.setOpacity(0.75);
    // An inset of 7 on each side leaves a 14 by 14 icon centred in the 28 by 28 button.
    icon().paint(&painter, rect().adjusted(7, 7, -7, -7));
}

void PinStripButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PinStripButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The model is held by reference and must outlive the slider. No value is stored here: each paint
// reads the opacity afresh, which is why the changed signal has to trigger a repaint.
PinOpacitySlider::PinOpacitySlider(PinModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setToolTip(withoutCompositor(QStringLiteral("Drag to set the opacity")));
    setMinimumWidth(64);
    setMaximumWidth(128);
    setFixedHeight(28);
    setCursor(Qt::ArrowCursor);
    connect(&m_model, &PinModel::changed, this, qOverload<>(&QWidget::update));
}

// Fill and knob share one formula for the centre, the inverse of PinStripMath::sliderValue. At
// width 96 the track is 76, so opacity 0.5 puts the centre at 0.5 * 76 + 10 = 48, and a press at x
// = 48 gives 0.5 back.
void PinOpacitySlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = PinStripMath::track(width());
    const qreal mid = height() / 2.0;
    const bool adjusting = m_model.adjustingOpacity();
    painter.fillPath(capsule(QRectF(0, mid - 2, width(), 4)), primary(palette(), 0.14));
    painter.fillPath(
        capsule(QRectF(0, mid - 2, m_model.opacity() * t + 10, 4)), primary(palette(), adjusting ? 0.8 : 0.6));
    const qreal scale = adjusting ? 1.15 : 1;
    const QSizeF knob(20 * scale, 12 * scale);
    const QPointF centre(m_model.opacity() * t + 10, mid);
    const QRectF knobRect(centre - QPointF(knob.width() / 2, knob.height() / 2), knob);
    // The same shape one pixel lower, painted before the white knob, leaves a thin shadow showing
    // under it.
    painter.fillPath(capsule(knobRect.translated(0, 1)), QColor(0, 0, 0, adjusting ? 77 : 51));
    painter.fillPath(capsule(knobRect), Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 31), 0.5));
    // The inset of a quarter pixel keeps the half-pixel outline within the knob's edge.
    painter.drawPath(capsule(knobRect.adjusted(0.25, 0.25, -0.25, -0.25)));
}

// A left press is handled as a first move, so the value jumps to the pointer before any motion. It
// is kept from QWidget's handler, which would ignore the event and let it travel on to the pin
// window, where it could start a move.
void PinOpacitySlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    mouseMoveEvent(event);
}

void PinOpacitySlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The first step of a drag announces the edit before it sends a value; m_dragging keeps later
    // steps from announcing it again.
    if (!m_dragging) {
        m_dragging = true;
        Q_EMIT editingChanged(true);
    }
    Q_EMIT valueChosen(PinStripMath::sliderValue(event->position().x(), width()));
}

// Ends an edit only if one was announced, so each editingChanged(true) is matched by one false.
void PinOpacitySlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    Q_EMIT editingChanged(false);
}

PinStrip::PinStrip(PinModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setFixedHeight(32);
    setCursor(Qt::ArrowCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    auto *close = new PinStripButton(QStringLiteral("xmark"), QStringLiteral("Close"), this);
    auto *copy = new PinStripButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), this);
    m_lock = new PinStripButton(QStringLiteral("lock"), QStringLiteral("Lock Position"), this);
    connect(close, &QAbstractButton::clicked, this, &PinStrip::closeRequested);
    connect(copy, &QAbstractButton::clicked, this, &PinStrip::copyRequested);
    connect(m_lock, &QAbstractButton::clicked, this, &PinStrip::lockToggled);
    row->addWidget(close);
    row->addWidget(copy);
    row->addWidget(m_lock);

    m_area = new QWidget(this);
    m_area->setAccessibleName(QStringLiteral("Opacity"));
    auto *area = new QHBoxLayout(m_area);
    area->setContentsMargins(8, 0, 6, 0);
    area->setSpacing(8);
    // The stretch takes the spare width and pushes the opacity controls to the right end of the
    // strip.
    area->addStretch(1);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    m_label = new QLabel(QStringLiteral("Opacity"), m_area);
    m_label->setFont(font);
    QPalette quiet = m_label->palette();
    quiet.setColor(QPalette::WindowText, Theme::ink2().resolve(palette()));
    m_label->setPalette(quiet);
    m_slider = new PinOpacitySlider(m_model, m_area);
    m_percent = new QLabel(m_area);
    m_percent->setFont(Theme::tabular(font));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Reserving room for the widest text keeps the slider from shifting as the percentage goes
    // from 5% to 100%.
    m_percent->setMinimumWidth(QFontMetrics(m_percent->font()).horizontalAdvance(QStringLiteral("100%")));
    for (QLabel *scrubbable : { m_label, m_percent }) {
        scrubbable->setFixedHeight(28);
        scrubbable->setToolTip(
            withoutCompositor(QStringLiteral("Opacity: drag left or down to reduce it, right or up to increase it")));
        // Plain labels do not handle drags, so their mouse events are caught in eventFilter().
        scrubbable->installEventFilter(this);
    }
    area->addWidget(m_label);
    area->addWidget(m_slider);
    area->addWidget(m_percent);
    row->addWidget(m_area, 1);
    connect(m_slider, &PinOpacitySlider::valueChosen, this, &PinStrip::opacityChosen);
    connect(m_slider, &PinOpacitySlider::editingChanged, this, &PinStrip::editingOpacity);
    connect(&m_model, &PinModel::changed, this, &PinStrip::refresh);
    // The changed signal reports later changes only; the first texts and the lock symbol have to
    // be filled in here.
    refresh();
}

// Adds up the least width of each layout, widest first. With a label of 44 and a percentage of 30,
// the full layout needs 14 + 44 + 8 + 64 + 8 + 30 = 168 and the compact one 14 + 44 + 4 + 30 = 92;
// below that the percentage stands alone. The 64 is the slider's minimum width, and the gaps match
// those set in arrange().
int PinStrip::layoutFor(int areaWidth)
{
    // A static method has no widget to take a font from, so it starts from the default font and
    // applies the size and weight that the constructor gives the labels.
    const QFont font = [] {
        QFont f;
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        return f;
    }();
    const QFontMetrics metrics(font);
    const int label = metrics.horizontalAdvance(QStringLiteral("Opacity"));
    const int percent = QFontMetrics(Theme::tabular(font)).horizontalAdvance(QStringLiteral("100%"));
    if (areaWidth >= areaPadding + label + 8 + 64 + 8 + percent)
        return 0;
    if (areaWidth >= areaPadding + label + 4 + percent)
        return 1;
    return 2;
}

void PinStrip::arrange()
{
    // The 8 is the row's left and right margin of 4 each: a strip 300 wide asks for the layout
    // that fits 300 - 8 - 88 = 204.
    m_layout = layoutFor(width() - 8 - buttonsWidth);
    m_label->setVisible(m_layout < 2);
    m_slider->setVisible(m_layout == 0);
    if (auto *area = qobject_cast<QHBoxLayout *>(m_area->layout()))
        area->setSpacing(m_layout == 0 ? 8 : 4);
}

// Rebuilds what depends on the model in one go, so it can run after any change without knowing
// which value changed.
void PinStrip::refresh()
{
    m_percent->setText(QStringLiteral("%1%").arg(PinStripMath::percent(m_model.opacity())));
    m_area->setAccessibleDescription(QStringLiteral("%1 percent").arg(PinStripMath::percent(m_model.opacity())));
    m_lock->setSymbol(m_model.locked() ? QStringLiteral("lock.fill") : QStringLiteral("lock"));
    const QString help = m_model.locked() ? QStringLiteral("Unlock Position") : QStringLiteral("Lock Position");
    m_lock->setToolTip(help);
    m_lock->setAccessibleName(help);
}

void PinStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The translucency attribute is read from the top-level window, because the strip is just a
    // child inside it.
    GlassBackground::paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), GlassShape::capsule(), palette(),
        window()->testAttribute(Qt::WA_TranslucentBackground));
}

void PinStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Runs a scrub on the label or the percentage. Returning true keeps the event from the label and
// so from the pin window behind it, which would otherwise take the same drag as a move; returning
// false lets the event go its normal way.
bool PinStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_label && watched != m_percent)
        return QWidget::eventFilter(watched, event);
    // In the compact layout the label and the percentage scrub as one.
    const QEvent::Type type = event->type();
    // Other events, such as painting and tooltips, must still reach the labels.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Falling through starts the edit on the press itself, with no distance travelled yet.
        m_scrubStart = mouse->globalPosition();
        [[fallthrough]];
    case QEvent::MouseMove:
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        // The optional is both the starting percentage and the sign that a scrub is running. Each
        // step is measured from that start and not from the model's current value, which the scrub
        // itself keeps changing: from 60, a pointer 15 right and 5 up gives 60 + 15 + 5 = 80, so
        // 0.8.
        if (!m_opacityAtDragStart) {
            m_opacityAtDragStart = m_model.opacity() * 100;
            Q_EMIT editingOpacity(true);
        }
        Q_EMIT opacityChosen(PinStripMath::scrubbed(*m_opacityAtDragStart, mouse->globalPosition() - m_scrubStart));
        return true;
    case QEvent::MouseButtonRelease:
        // A release with no scrub running is passed on, so the closing signal is sent once per
        // scrub.
        if (mouse->button() != Qt::LeftButton || !m_opacityAtDragStart)
            return false;
        m_opacityAtDragStart.reset();
        Q_EMIT editingOpacity(false);
        return true;
    default:
        return false;
    }
}
