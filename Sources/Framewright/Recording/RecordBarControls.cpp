/*
 * Builds and runs two small input widgets: a capsule switch and a number field. The switch does
 * not change its own state on a click; it emits the opposite of the present one, and setOn, called
 * from outside, stores the answer and refreshes the look. The number field keeps the last value
 * given to setValue apart from the text being typed. A commit reads the text against that value
 * and passes the result to a callback, so the stored value moves only when setValue is called
 * again.
 */
#include "Framewright/Recording/RecordBarControls.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "FramewrightCore/Recording/AreaSizeText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

namespace {

// Shared by the main button and the chevron, so both halves of a capsule are equally tall.
constexpr int toggleHeight = 32;

} // namespace

// Lays the capsule out from left to right: main button, pill, then separator and chevron if
// hasMenu is set. Without a menu m_chevron and m_menu stay null, so code that uses them has to
// test first.
RecordToggle::RecordToggle(
    const QString &title, const QString &symbol, const QString &offSymbol, bool hasMenu, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_offSymbol(offSymbol)
{
    setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(this);
    // With a menu the right margin is zero because the spacing added after the chevron takes its
    // place.
    layout->setContentsMargins(9, 0, hasMenu ? 0 : 11, 0);
    layout->setSpacing(0);
    m_main = new QToolButton;
    m_main->setAutoRaise(true);
    m_main->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_main->setIconSize(QSize(16, 16));
    m_main->setText(title);
    m_main->setFixedHeight(toggleHeight);
    m_main->setFocusPolicy(Qt::TabFocus);
    m_main->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; font-weight: 500; }"));
    layout->addWidget(m_main);
    m_pill = new QLabel;
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pill->setFixedHeight(16);
    m_pill->hide();
    layout->addSpacing(4);
    layout->addWidget(m_pill);
    connect(m_main, &QToolButton::clicked, this, [this] { Q_EMIT toggled(!m_on); });
    if (hasMenu) {
        layout->addSpacing(6);
        auto *separator = new QFrame;
        separator->setFrameShape(QFrame::VLine);
        separator->setFixedSize(1, 16);
        layout->addWidget(separator);
        layout->addSpacing(5);
        // Parented to the toggle because QToolButton::setMenu does not take ownership of the menu.
        m_menu = new QMenu(this);
        m_chevron = new QToolButton;
        m_chevron->setAutoRaise(true);
        m_chevron->setFocusPolicy(Qt::TabFocus);
        m_chevron->setIcon(SymbolIcons::icon(QStringLiteral("chevron.down")));
        m_chevron->setIconSize(QSize(9, 9));
        m_chevron->setFixedHeight(toggleHeight);
        m_chevron->setPopupMode(QToolButton::InstantPopup);
        m_chevron->setMenu(m_menu);
        m_chevron->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; background: transparent; } QToolButton::menu-indicator { image: none; }"));
        layout->addWidget(m_chevron);
        layout->addSpacing(8);
    }
    // The text is already set, but the chevron exists only from here on and gets its tooltip and
    // accessible name this way: "Camera" gives "Choose the camera" and "Camera options".
    setTitle(title);
    // Needed for the first icon: setOn(false) on a new toggle returns early, as m_on already is
    // false.
    updateLook();
}

void RecordToggle::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    updateLook();
}

QString RecordToggle::title() const
{
    return m_main->text();
}

void RecordToggle::setTitle(const QString &title)
{
    m_main->setText(title);
    if (m_chevron) {
        m_chevron->setToolTip(QStringLiteral("Choose the ") + title.toLower());
        m_chevron->setAccessibleName(title + QStringLiteral(" options"));
    }
}

void RecordToggle::setHelp(const QString &help)
{
    m_main->setToolTip(help);
}

void RecordToggle::setAttention(const QString &text)
{
    m_pill->setText(text);
    m_pill->setVisible(!text.isEmpty());
    const QColor ink = Theme::accentInk().resolve(palette());
    const QColor on = Theme::onAccent().resolve(palette());
    m_pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 0 6px;"
                                         " font-size: 10pt; font-weight: 600; }")
                              .arg(ink.name(), on.name()));
}

QString RecordToggle::attention() const
{
    // isHidden looks at the pill's own flag, so the text is reported even while the bar around it
    // is not on screen; isVisible would be false then.
    return m_pill->isHidden() ? QString() : m_pill->text();
}

void RecordToggle::updateLook()
{
    m_main->setIcon(SymbolIcons::icon(m_on ? m_symbol : m_offSymbol));
    m_main->setAccessibleDescription(m_on ? QStringLiteral("On") : QStringLiteral("Off"));
    QPalette look = palette();
    look.setColor(QPalette::ButtonText, m_on ? palette().color(QPalette::WindowText) : Theme::ink2().resolve());
    m_main->setPalette(look);
    update();
}

void RecordToggle::paintEvent(QPaintEvent *)
{
    // Stays invalid when the toggle is off and not hovered, and then nothing is painted. Being on
    // wins over hovering.
    QColor plate;
    const QColor primary = palette().color(QPalette::WindowText);
    if (m_on)
        plate = Theme::isDark(palette()) ? QColor(255, 255, 255, 46) : palette().color(QPalette::Base);
    else if (m_hovering)
        plate = QColor(primary.red(), primary.green(), primary.blue(), 15);
    if (!plate.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom is inset one pixel more than the top to leave room for the shadow drawn one pixel
    // lower. A height of 32 gives a plate from 0.5 to 30.5, so a radius of 15, and a shadow that
    // ends at 31.5.
    const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    const qreal radius = rect.height() / 2;
    if (m_on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(rect.translated(0, 1), radius, radius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(rect, radius, radius);
}

void RecordToggle::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void RecordToggle::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

AreaSizeField::AreaSizeField(const QString &label, std::function<void(qint64)> commit, QWidget *parent)
    : QLineEdit(parent), m_commit(std::move(commit))
{
    setAccessibleName(label);
    setObjectName(label);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setFixedSize(46, 20);
    QFont font = this->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    setFont(font);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
}

// The value is stored even during typing, so Escape and leaving the field show the newest one,
// while the typed text is left alone.
void AreaSizeField::setValue(double value)
{
    m_value = value;
    if (!isEditing())
        setText(AreaSizeText::display(value));
}

void AreaSizeField::commitText()
{
    if (const std::optional<qint64> value = AreaSizeText::commitValue(text(), m_value); value && m_commit)
        m_commit(*value);
}

// Steps from the typed text, with the stored value passed along. The text is written here because
// setValue, if the callback leads to it, does not touch the text of a field being edited.
void AreaSizeField::stepBy(qint64 delta)
{
    const qint64 value = AreaSizeText::step(text(), m_value, delta);
    setText(QString::number(value));
    if (m_commit)
        m_commit(value);
}

bool AreaSizeField::isEditing() const
{
    // The overlay's window may hold the keyboard without being the active window: its focus widget
    // says who is typed into.
    return window() && window()->focusWidget() == this;
}

void AreaSizeField::endEditing()
{
    // Moving the focus runs focusOutEvent and with it the commit callback, which is outside code
    // and might delete this field. The guarded pointer keeps the last step from touching a deleted
    // object.
    const QPointer<AreaSizeField> self(this);
    const auto showValue = [self] {
        if (self)
            self->setText(AreaSizeText::display(self->m_value));
    };
    // The overlay takes the keyboard back, so Return there starts the take.
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        // The nearest ancestor that accepts focus gets the keyboard; clearFocus below is the
        // fallback when there is none.
        if (above->focusPolicy() != Qt::NoFocus) {
            above->setFocus(Qt::OtherFocusReason);
            showValue();
            return;
        }
    }
    clearFocus();
    showValue();
}

void AreaSizeField::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitText();
        endEditing();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Has to come before endEditing: losing the focus commits whatever the field holds, so the
        // typed text must be gone by then.
        setText(AreaSizeText::display(m_value));
        endEditing();
        event->accept();
        return;
    case Qt::Key_Up:
        stepBy(shift ? 10 : 1);
        event->accept();
        return;
    case Qt::Key_Down:
        stepBy(shift ? -10 : -1);
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    // Typing stays in the field; nothing reaches the overlay's own keys.
    event->accept();
}

// Commits first and then shows m_value, so a size taken over by the callback appears in its final
// form and unusable text gives way to the last value. Setting the text here also covers a window
// that merely loses activation: the field is still its focus widget, and setValue would skip the
// text.
void AreaSizeField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    commitText();
    setText(AreaSizeText::display(m_value));
}
