/*
 * Builds the pill's widgets once and from then on sets them from the model. Presses go out as the
 * model's signals; its changed signal comes back into refresh(), which writes texts, visibility
 * and enabled states afresh, so no button has a handler of its own here. The dot gets its paused
 * and starting flags the same way, but paints itself and runs its own halo animation. The
 * constructor ends with refresh(), because the parts that depend on the take's state have no
 * values before that.
 */
#include "Framewright/RecordingHUD/RecordingPill.h"

#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/DrawingToolRow.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "Framewright/Shortcuts/ShortcutStore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

namespace {

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    // Nine wide: the one-pixel rule with a margin of four on each side.
    line->setFixedSize(1 + 2 * 4, 22);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *rule = new QWidget(line);
    rule->setFixedWidth(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, Theme::rule());
    rule->setPalette(palette);
    layout->addWidget(rule);
    return line;
}

HUDButton *button(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *made = new HUDButton(title, parent);
    made->setIcon(SymbolIcons::icon(symbol));
    return made;
}

// A null store and an action without a shortcut both give the bare help text; otherwise the
// shortcut's description follows in brackets.
QString withShortcut(const QString &help, const ShortcutStore *shortcuts, CaptureAction action)
{
    const std::optional<Shortcut> shortcut = shortcuts ? shortcuts->shortcut(action) : std::nullopt;
    return shortcut ? help + QStringLiteral(" (") + shortcut->description() + QLatin1Char(')') : help;
}

} // namespace

RecordingDot::RecordingDot(QWidget *parent) : QWidget(parent)
{
    setFixedSize(10, 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RecordingDot::setPaused(bool paused)
{
    // refresh() calls this on each model change, so an unchanged value must not cost a repaint.
    if (m_paused == paused)
        return;
    m_paused = paused;
    update();
}

void RecordingDot::setStarting(bool starting)
{
    if (m_starting == starting)
        return;
    m_starting = starting;
    update();
}

void RecordingDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The animation is made once and kept, so a later show does not start a second one. With
    // reduced motion none is made, and the halo stays at its initial 0.22.
    if (m_pulse || Motion::reduceMotion())
        return;
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.22);
    m_pulse->setKeyValueAt(0.5, 0.08);
    m_pulse->setEndValue(0.22);
    m_pulse->setDuration(2200);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    // Loops until the dot is destroyed; start and end values are equal, so the halo does not jump
    // where the loop begins again.
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The halo's opacity moves slowly over a few dozen levels of alpha: most animation frames
        // would paint the pill again with the very same pixels.
        const int before = qRound(m_halo * 255);
        m_halo = value.toDouble();
        // Between 0.22 and 0.08 the alpha runs from 56 to 20, and only a step of that rounded
        // level repaints. The starting dot has no halo, yet m_halo keeps moving, so the pulse is
        // at its current level once recording begins.
        if (qRound(m_halo * 255) != before && !m_starting)
            update();
    });
    m_pulse->start();
}

void RecordingDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor live = Theme::live().resolve(palette());
    const QRectF bounds = QRectF(rect());
    // Tested before paused, so starting wins when both are set.
    if (m_starting) {
        // Nothing is recorded yet: the dot must not claim that anything is.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawEllipse(bounds.adjusted(2, 2, -2, -2));
        return;
    }
    if (m_paused) {
        painter.setPen(QPen(live, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen runs along the ellipse's edge: inset by one, the two-pixel ring just reaches the
        // bounds.
        painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
        return;
    }
    QColor halo = live;
    halo.setAlpha(qRound(m_halo * 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(bounds);
    // The core goes over the halo, inset by two: six pixels across in the ten-pixel widget.
    painter.setBrush(live);
    painter.drawEllipse(bounds.adjusted(2, 2, -2, -2));
}

// The pill owns neither the model nor the shortcut store. The model is watched by a QPointer, but
// the store is a plain pointer and must stay alive as long as refresh() can run.
RecordingPill::RecordingPill(
    RecordingPillModel &model, const ShortcutStore *shortcuts, bool translucent, QWidget *parent)
    : QWidget(parent), m_model(&model), m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("RecordingPill"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 6, 6, 6);
    row->setSpacing(4);
    column->addLayout(row);

    m_dot = new RecordingDot(this);
    row->addWidget(m_dot);
    row->addSpacing(8);

    m_clock = new QLabel(this);
    QFont clockFont = Theme::tabular(font());
    clockFont.setPixelSize(15);
    clockFont.setWeight(QFont::DemiBold);
    m_clock->setFont(clockFont);
    // Holds the row steady while the clock text is narrower than this.
    m_clock->setMinimumWidth(42);
    m_clock->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_clock);
    m_makingGIF = new QLabel(QStringLiteral("Making GIF"), this);
    QFont gifFont = font();
    gifFont.setPixelSize(13);
    gifFont.setWeight(QFont::Medium);
    m_makingGIF->setFont(gifFont);
    m_makingGIF->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_makingGIF);
    row->addSpacing(10);

    m_pause = button(QStringLiteral("Pause"), QStringLiteral("pause"), this);
    m_restart = button(QStringLiteral("Restart"), QStringLiteral("arrow.counterclockwise"), this);
    m_restart->setToolTip(QStringLiteral("Discard this take and start again in the same area"));
    m_discard = button(QStringLiteral("Discard"), QStringLiteral("trash"), this);
    m_discard->setToolTip(QStringLiteral("Stop and delete this take"));
    row->addWidget(m_pause);
    row->addWidget(m_restart);
    row->addWidget(m_discard);
    row->addWidget(separator(this));
    m_draw = button(QStringLiteral("Draw"), QStringLiteral("pencil.tip"), this);
    m_clear = button(QStringLiteral("Clear"), QStringLiteral("eraser"), this);
    // refresh() casts this effect without a check, so it must be set before the first refresh and
    // stay on the button, which owns it.
    m_clear->setGraphicsEffect(new QGraphicsOpacityEffect(m_clear));
    m_drawSeparator = separator(this);
    row->addWidget(m_draw);
    row->addWidget(m_clear);
    row->addWidget(m_drawSeparator);
    // Pushes Stop to the trailing edge of the unfolded pill; nothing while folded.
    m_stopSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(m_stopSpacer);
    m_stop = button(QStringLiteral("Stop"), QStringLiteral("stop.fill"), this);
    m_stop->setProminent(true);
    m_stop->setToolTip(QStringLiteral("Stop and save the recording"));
    row->addWidget(m_stop);

    // Unfolded while the user draws: a hairline, then the tools.
    m_hairline = new QWidget(this);
    m_hairline->setFixedHeight(1);
    m_hairline->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hairline->setAutoFillBackground(true);
    QColor rule = QGuiApplication::palette().color(QPalette::WindowText);
    rule.setAlphaF(0.1f);
    QPalette hairlinePalette = m_hairline->palette();
    hairlinePalette.setColor(QPalette::Window, rule);
    m_hairline->setPalette(hairlinePalette);
    column->addWidget(m_hairline);
    m_tools = new QWidget(this);
    // The hairline takes one of the 47 pixels of toolsHeight, which leaves 46 here.
    m_tools->setFixedHeight(toolsHeight - 1);
    auto *tools = new QHBoxLayout(m_tools);
    tools->setContentsMargins(6, 0, 6, 0);
    column->addWidget(m_tools);
    // Must be set before the refresh() below, which already makes the tool row with it if the
    // model is drawing.
    m_translucent = translucent;

    // Signal to signal: a click is passed on as the model's own signal, and refresh() follows only
    // when the model reports a change.
    connect(m_pause, &QAbstractButton::clicked, &model, &RecordingPillModel::pausePressed);
    connect(m_restart, &QAbstractButton::clicked, &model, &RecordingPillModel::restartPressed);
    connect(m_discard, &QAbstractButton::clicked, &model, &RecordingPillModel::discardPressed);
    connect(m_draw, &QAbstractButton::clicked, &model, &RecordingPillModel::drawPressed);
    connect(m_clear, &QAbstractButton::clicked, &model, &RecordingPillModel::clearPressed);
    connect(m_stop, &QAbstractButton::clicked, &model, &RecordingPillModel::stopPressed);
    connect(&model, &RecordingPillModel::changed, this, &RecordingPill::refresh);
    refresh();
}

void RecordingPill::refresh()
{
    // Null once the model has been destroyed.
    if (!m_model)
        return;
    const RecordingPillModel &model = *m_model;
    m_dot->setPaused(model.isPaused());
    m_dot->setStarting(model.isStarting());
    const QString clock = RecordingPillModel::clock(model.seconds());
    m_clock->setText(clock);
    m_clock->setAccessibleName(QStringLiteral("Recording time ") + clock);
    QPalette palette = m_clock->palette();
    // Taken anew from the application's palette each time, so the faded alpha of a pause does not
    // linger after resuming.
    QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    if (model.isPaused() || model.isStarting())
        ink.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, ink);
    m_clock->setPalette(palette);
    m_clock->setVisible(!model.isMakingGIF());
    m_makingGIF->setVisible(model.isMakingGIF());

    m_pause->setText(model.isPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_pause->setIcon(SymbolIcons::icon(model.isPaused() ? QStringLiteral("record.circle") : QStringLiteral("pause")));
    m_pause->setToolTip(model.isPaused() ? QStringLiteral("Resume recording") : QStringLiteral("Pause recording"));

    m_draw->setVisible(model.showsDraw());
    m_clear->setVisible(model.showsDraw());
    m_drawSeparator->setVisible(model.showsDraw());
    const bool unfolded = model.isDrawing();
    // Made on the first unfold: most takes never draw, and a take's start stays light.
    if (unfolded && !m_toolRow) {
        // Folding only hides the row; it is kept under m_tools and shown again at the next unfold.
        m_toolRow = new DrawingToolRow(*m_model, m_translucent, m_tools);
        m_tools->layout()->addWidget(m_toolRow);
    }
    m_hairline->setVisible(unfolded);
    m_tools->setVisible(unfolded);
    m_tools->setEnabled(model.isEnabled());
    // Unfolded, the spacer prefers 12 pixels and takes up the width left over; folded, it is fixed
    // at 0.
    m_stopSpacer->changeSize(
        unfolded ? 12 : 0, 0, unfolded ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A spacer does not tell its layout that it changed, so the layout is marked stale before
    // adjustSize() asks for the new size.
    if (layout())
        layout()->invalidate();
    m_draw->setOn(model.isDrawing());
    m_draw->setAccessibleDescription(model.isDrawing() ? QStringLiteral("On") : QStringLiteral("Off"));
    m_draw->setToolTip(model.isDrawing()
            ? QStringLiteral("Stop drawing (Esc)")
            : withShortcut(QStringLiteral("Draw on screen"), m_shortcuts, CaptureAction::drawOnScreen));
    m_clear->setToolTip(withShortcut(QStringLiteral("Clear drawings"), m_shortcuts, CaptureAction::clearDrawings));
    // Clear needs marks as well as an enabled model: the check after the loop has the last word,
    // while the opacity follows the marks alone.
    m_clear->setEnabled(model.hasMarks());
    static_cast<QGraphicsOpacityEffect *>(m_clear->graphicsEffect())->setOpacity(model.hasMarks() ? 1.0 : 0.45);

    for (HUDButton *each : { m_pause, m_restart, m_discard, m_draw, m_stop })
        each->setEnabled(model.isEnabled());
    if (!model.isEnabled())
        m_clear->setEnabled(false);
    // Comes last, once the texts and visibility that decide the size hint are set. This is where
    // the pill's height changes on folding and unfolding.
    adjustSize();
}

// The dot, the labels and the separators let the mouse through, so a press on them arrives here
// too.
void RecordingPill::mousePressEvent(QMouseEvent *event)
{
    // The panel is not movable by its background; a press off the buttons drags it.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // The window system carries out the move from here on, which takes a native window;
        // without one, or with another button, the base class gets the press.
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
