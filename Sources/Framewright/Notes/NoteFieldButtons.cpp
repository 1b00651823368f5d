#include "Framewright/Notes/NoteFieldButtons.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int side = 26;

QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void paintSymbol(QPainter &painter, const QRectF &box, const QString &symbol, const QColor &tint)
{
    const QRectF rect(box.center() - QPointF(6.5, 6.5), QSizeF(13, 13));
    SymbolIcons::fallbackIcon(symbol, tint).paint(&painter, rect.toAlignedRect());
}

} // namespace

NoteSpinner::NoteSpinner(QWidget *parent) : QWidget(parent)
{
    setFixedSize(12, 12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void NoteSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect = QRectF(this->rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor ink = Theme::ink2().resolve(palette());
    painter.setPen(QPen(faded(ink, 0.25), 1.5));
    painter.drawEllipse(rect);
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    const int start = int(-m_turn->currentValue().toDouble() * 16);
    painter.drawArc(rect, start, 100 * 16);
}

void NoteSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void NoteSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

NoteMicButton::NoteMicButton(NoteDictation &dictation, std::function<bool()> reduceMotion, QWidget *parent)
    : QAbstractButton(parent), m_dictation(&dictation), m_reduceMotion(std::move(reduceMotion))
{
    setObjectName(QStringLiteral("note.microphone"));
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    m_spinner = new NoteSpinner(this);
    m_spinner->move((side - m_spinner->width()) / 2, (side - m_spinner->height()) / 2);
    m_spinner->hide();
    m_level = new QVariantAnimation(this);
    m_level->setDuration(100);
    m_level->setEasingCurve(QEasingCurve::OutCubic);
    m_level->setStartValue(0.0);
    m_level->setEndValue(0.0);
    connect(m_level, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_dictation)
            return;
        if (m_dictation->isActive())
            m_dictation->stop(true);
        else
            m_dictation->start();
    });
    connect(&dictation, &NoteDictation::stateChanged, this, &NoteMicButton::refresh);
    connect(&dictation, &NoteDictation::microphoneIsOffChanged, this, &NoteMicButton::refresh);
    connect(&dictation, &NoteDictation::levelChanged, this, [this](double level) {
        if (m_reduceMotion && m_reduceMotion()) {
            update();
            return;
        }
        m_level->stop();
        m_level->setStartValue(m_level->currentValue());
        m_level->setEndValue(level);
        m_level->start();
    });
    refresh();
}

QString NoteMicButton::symbol() const
{
    if (!m_dictation)
        return QStringLiteral("mic.slash");
    const NoteDictation::State state = m_dictation->state();
    if (state.kind() == NoteDictation::State::Kind::denied)
        return QStringLiteral("mic.slash");
    if (state.kind() == NoteDictation::State::Kind::listening)
        return QStringLiteral("mic.fill");
    if (m_dictation->microphoneIsOff())
        return QStringLiteral("mic.slash");
    return m_dictation->isSupported() ? QStringLiteral("mic") : QStringLiteral("mic.slash");
}

QString NoteMicButton::helpTip() const
{
    if (!m_dictation)
        return {};
    using Kind = NoteDictation::State::Kind;
    const NoteDictation::State state = m_dictation->state();
    if (!m_dictation->isSupported())
        return NoteDictation::unsupportedLanguageMessage();
    if (state.kind() == Kind::starting || state.kind() == Kind::preparing)
        return QStringLiteral("Getting ready to listen");
    if (state.kind() == Kind::listening)
        return QStringLiteral("Stop listening");
    if (state == NoteDictation::State::denied(NoteDictation::Access::speechRecognition))
        return QStringLiteral("Speech recognition is off for Lumatrope. Click to see how to turn it on.");
    if (m_dictation->microphoneIsOff())
        return QStringLiteral("The microphone is off for Lumatrope. Click to see how to turn it on.");
    return NoteDictation::helpTip();
}

void NoteMicButton::refresh()
{
    if (!m_dictation)
        return;
    using Kind = NoteDictation::State::Kind;
    const Kind kind = m_dictation->state().kind();
    setEnabled(m_dictation->isSupported());
    m_spinner->setVisible(kind == Kind::starting || kind == Kind::preparing);
    setToolTip(helpTip());
    setAccessibleName(kind == Kind::listening ? QStringLiteral("Stop listening") : QStringLiteral("Speak the note"));
    if (kind != Kind::listening) {
        m_level->stop();
        m_level->setEndValue(0.0);
    }
    update();
}

void NoteMicButton::paintEvent(QPaintEvent *)
{
    if (!m_dictation)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    const bool listening = m_dictation->state().kind() == NoteDictation::State::Kind::listening;
    const QColor live = Theme::live().resolve(palette());
    if (listening) {
        const bool still = m_reduceMotion && m_reduceMotion();
        const qreal level = still ? 0 : m_level->currentValue().toDouble();
        const qreal scale = 1 + 0.45 * std::clamp(level, 0.0, 1.0);
        painter.save();
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.setPen(QPen(faded(live, 0.35), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(-side / 2.0 + 1, -side / 2.0 + 1, side - 2, side - 2));
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    const QColor label = palette().color(QPalette::Text);
    painter.setBrush(listening ? live : faded(label, m_hovering ? 0.10 : 0.05));
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    if (m_spinner->isVisible())
        return;
    QColor tint = listening ? QColor(Qt::white) : Theme::ink2().resolve(palette());
    if (!isEnabled())
        tint = faded(tint, 0.5);
    paintSymbol(painter, box, symbol(), tint);
}

bool NoteMicButton::hitButton(const QPoint &pos) const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    return circle.contains(pos);
}

void NoteMicButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void NoteMicButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

NoteWriteButton::NoteWriteButton(AINoteWriter &writer, std::function<bool()> reduceMotion, QWidget *parent)
    : QAbstractButton(parent), m_writer(&writer)
{
    setObjectName(QStringLiteral("note.write"));
    setFixedSize(side, side);
    setFocusPolicy(Qt::TabFocus);
    m_ring = new IntelligenceRing(GlassShape::circle(), 1.5, true, this);
    if (reduceMotion)
        m_ring->setReduceMotionSource(std::move(reduceMotion));
    m_ring->setGeometry(0, 0, side, side);
    m_ring->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_writer)
            m_writer->toggle();
    });
    connect(&writer, &AINoteWriter::stateChanged, this, &NoteWriteButton::refresh);
    refresh();
}

void NoteWriteButton::refresh()
{
    const bool active = m_writer && m_writer->isActive();
    m_ring->setVisible(active);
    setToolTip(AINoteWriter::helpTip(active));
    setAccessibleName(AINoteWriter::accessibleName(active));
    update();
}

void NoteWriteButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(palette().color(QPalette::Text), m_hovering ? 0.10 : 0.05));
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    paintSymbol(painter, box, QStringLiteral("sparkles"), Theme::ink2().resolve(palette()));
}

bool NoteWriteButton::hitButton(const QPoint &pos) const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    return circle.contains(pos);
}

void NoteWriteButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void NoteWriteButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}
