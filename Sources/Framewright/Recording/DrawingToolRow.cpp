/*
 * Builds a row of buttons around a shared model and keeps their look in step with it. A click
 * emits one of the model's signals and leaves the row's own highlights alone; when the model
 * reports a change, refresh reads its tool, colour, size, redaction style and keep state and sets
 * the widgets from them. The constructor fills the maps and pointers that refresh walks, so
 * refresh can run only once the widgets are built. Tool, swatch and size buttons are found again
 * through maps keyed by the value they stand for.
 */
#include "Framewright/Recording/DrawingToolRow.h"

#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorTool.h"
#include "Framewright/Recording/InkShapeAnnotation.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "FramewrightPixels/Redaction/EditorRedactionMode.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The order here is the order of the buttons from left to right; a tool left out gets no button.
constexpr InkTool allTools[] = { InkTool::move, InkTool::pen, InkTool::marker, InkTool::arrow, InkTool::rectangle,
    InkTool::circle, InkTool::text, InkTool::step, InkTool::redact, InkTool::laser, InkTool::spotlight };
// Adding a colour also needs a wider slot, whose fixed width is worked out for these five.
constexpr ClickColor allColors[]
    = { ClickColor::ink, ClickColor::white, ClickColor::red, ClickColor::amber, ClickColor::blue };
constexpr InkSize allSizes[] = { InkSize::small, InkSize::medium, InkSize::large };
constexpr InkRedaction allStyles[] = { InkRedaction::solid, InkRedaction::pixelate, InkRedaction::blur };

// Spotlight leaves the switch for the last return, so a new tool without a case of its own would
// be named Spotlight as well.
QString name(InkTool tool)
{
    switch (tool) {
    case InkTool::move:
        return QStringLiteral("Move");
    case InkTool::pen:
        return QStringLiteral("Pen");
    case InkTool::marker:
        return QStringLiteral("Marker");
    case InkTool::arrow:
        return QStringLiteral("Arrow");
    case InkTool::rectangle:
        return QStringLiteral("Rectangle");
    case InkTool::circle:
        return QStringLiteral("Circle");
    case InkTool::text:
        return QStringLiteral("Text");
    case InkTool::step:
        return QStringLiteral("Step");
    case InkTool::redact:
        return QStringLiteral("Redact");
    case InkTool::laser:
        return QStringLiteral("Laser");
    case InkTool::spotlight:
        break;
    }
    return QStringLiteral("Spotlight");
}

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedSize(9, 20);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QHBoxLayout(line);
    // Margins of 4 on both sides of the 9 leave exactly 1 for the rule.
    layout->setContentsMargins(4, 0, 4, 0);
    auto *rule = new QWidget(line);
    rule->setFixedWidth(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::WindowText).lighter(170));
    rule->setPalette(palette);
    layout->addWidget(rule);
    return line;
}

// Draws at twice the size for sharp edges on dense screens: the pixmap has 24 by 32 pixels but is
// addressed as 12 by 16 points, which puts the centre at (6, 8). The size buttons use the same 12
// by 16 as their icon size, so a diameter above 12 would be cut off at the sides.
QIcon dot(double diameter)
{
    QPixmap pixmap(QSize(12, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(6, 8), diameter / 2, diameter / 2);
    return QIcon(pixmap);
}

// A colour swatch: the palette colour with a hairline ring, and a selection ring when chosen.
class Swatch : public QAbstractButton
{
public:
    // The colour's enum value is used as an index into the theme's annotation colours, so both
    // must keep the same order, or a swatch would carry another colour's name.
    Swatch(ClickColor color, QWidget *parent) : QAbstractButton(parent), m_color(color)
    {
        setFixedSize(26, 32);
        // The button holds no checked state of its own; the selection ring depends on chosen
        // alone, so a click does not move it.
        setCheckable(false);
        const QString title = Theme::annotationColors().at(qsizetype(color)).name;
        setToolTip(title);
        setAccessibleName(title);
    }
    // Set from outside by refresh. Being a plain field it triggers no repaint, so whoever changes
    // it must also call update.
    bool chosen = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const QColor primary = palette().color(QPalette::WindowText);
        painter.setPen(Qt::NoPen);
        painter.setBrush(InkShapeAnnotation::color(m_color));
        painter.drawEllipse(centre, 8, 8);
        QColor ring = primary;
        ring.setAlphaF(0.3f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 0.75));
        painter.drawEllipse(centre, 8, 8);
        if (chosen) {
            painter.setPen(QPen(primary, 2));
            // The ring has radius 10 and a pen of 2, so it reaches 11 from the centre and fits the
            // 13 available across the width of 26.
            painter.drawEllipse(centre, 10, 10);
        }
    }

private:
    ClickColor m_color;
};

} // namespace

QString DrawingToolRow::help(InkTool tool, bool translucent)
{
    const QString text = QStringLiteral("%1 (%2)").arg(name(tool), InkTools::key(tool).toUpper());
    // The constructor disables the button in this case, so the tooltip is where the user learns
    // the reason.
    if (tool == InkTool::spotlight && !translucent)
        return text + QStringLiteral(": needs a compositing window manager, because it dims the screen");
    return text;
}

// Spotlight is again the fallback after the switch. The row itself does not use the symbol given
// for redact, since the constructor takes that icon from the editor's tools.
QString DrawingToolRow::symbol(InkTool tool)
{
    switch (tool) {
    case InkTool::move:
        return QStringLiteral("hand.raised");
    case InkTool::pen:
        return QStringLiteral("scribble");
    case InkTool::marker:
        return QStringLiteral("highlighter");
    case InkTool::arrow:
        return QStringLiteral("arrow.up.right");
    case InkTool::rectangle:
        return QStringLiteral("rectangle");
    case InkTool::circle:
        return QStringLiteral("circle");
    case InkTool::text:
        return QStringLiteral("textformat");
    case InkTool::step:
        return QStringLiteral("1.circle");
    case InkTool::redact:
        return QStringLiteral("checkerboard.rectangle");
    case InkTool::laser:
        return QStringLiteral("smallcircle.filled.circle");
    case InkTool::spotlight:
        break;
    }
    return QStringLiteral("flashlight.on.fill");
}

QString DrawingToolRow::title(InkFadeDelay delay)
{
    // A delay without a number of seconds is one that does not fade, hence the other title.
    if (const std::optional<int> seconds = InkFadeDelays::seconds(delay))
        return QStringLiteral("%1 seconds").arg(*seconds);
    return QStringLiteral("Never");
}

DrawingToolRow::DrawingToolRow(RecordingPillModel &model, bool translucent, QWidget *parent)
    : QWidget(parent), m_model(model), m_translucent(translucent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(2);

    for (const InkTool tool : allTools) {
        auto *button = new HUDButton(QString(), this);
        button->setIcon(tool == InkTool::redact ? EditorTools::redactGlyph() : SymbolIcons::icon(symbol(tool)));
        button->setIconSize(QSize(15, 15));
        button->setToolTip(help(tool, translucent));
        button->setAccessibleName(name(tool));
        // Set once here, as the translucency is fixed for the row's life; refresh does not touch
        // the enabled state of tools.
        button->setEnabled(translucent || tool != InkTool::spotlight);
        // The lambda copies the tool, since the loop variable is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, tool] { Q_EMIT m_model.toolChosen(tool); });
        row->addWidget(button);
        m_tools.insert(tool, button);
    }
    row->addWidget(separator(this));

    m_slot = new QStackedWidget(this);
    // Five swatches of 26 and four gaps of 2 make 138. The fixed width keeps the buttons to the
    // right from shifting when the slot changes page.
    m_slot->setFixedWidth(138);
    auto *swatches = new QWidget(m_slot);
    auto *swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(2);
    for (const ClickColor color : allColors) {
        auto *swatch = new Swatch(color, swatches);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { Q_EMIT m_model.colorChosen(color); });
        swatchRow->addWidget(swatch);
        m_swatches.insert(color, swatch);
    }
    // Pages are numbered in the order they are added: the swatches are 0 and the redaction button
    // is 1, the indexes refresh switches between.
    m_slot->addWidget(swatches);
    m_redaction = new QToolButton(m_slot);
    m_redaction->setPopupMode(QToolButton::InstantPopup);
    m_redaction->setAutoRaise(true);
    m_redaction->setToolTip(QStringLiteral("Solid hides the content (B). Pixelate and Blur can leave text readable."));
    // The menu needs the button as its parent to be deleted with it, because setMenu does not take
    // ownership.
    auto *menu = new QMenu(m_redaction);
    for (const InkRedaction style : allStyles) {
        QAction *action = menu->addAction(EditorRedactionModes::title(InkShapeAnnotation::redactionMode(style)));
        action->setCheckable(true);
        // The style is stored as a number so that refresh can tell which action matches the model.
        action->setData(int(style));
        connect(action, &QAction::triggered, this, [this, style] { Q_EMIT m_model.redactionChosen(style); });
    }
    m_redaction->setMenu(menu);
    m_slot->addWidget(m_redaction);
    row->addWidget(m_slot);
    row->addWidget(separator(this));

    for (const InkSize size : allSizes) {
        auto *button = new HUDButton(QString(), this);
        // The largest dot, 11, still fits the icon's width of 12.
        button->setIcon(dot(size == InkSize::small ? 4 : size == InkSize::medium ? 7 : 11));
        button->setIconSize(QSize(12, 16));
        const QString label = size == InkSize::small ? QStringLiteral("Small")
            : size == InkSize::medium                ? QStringLiteral("Medium")
                                                     : QStringLiteral("Large");
        button->setAccessibleName(label);
        button->setToolTip(size == InkSize::small ? QStringLiteral("Small (Ctrl+-)")
                : size == InkSize::large          ? QStringLiteral("Large (Ctrl++)")
                                                  : label);
        connect(button, &QAbstractButton::clicked, this, [this, size] { Q_EMIT m_model.sizeChosen(size); });
        row->addWidget(button);
        m_sizes.insert(size, button);
    }
    row->addWidget(separator(this));

    m_keep = new HUDButton(QStringLiteral("Keep"), this);
    m_keep->setIcon(SymbolIcons::icon(QStringLiteral("pin")));
    m_keep->setToolTip(QStringLiteral("Keep marks until you clear them (K)"));
    // The new value is the opposite of what the model holds at the moment of the click, not of how
    // the button looks.
    connect(m_keep, &QAbstractButton::clicked, this, [this] { Q_EMIT m_model.keepChosen(!m_model.keep()); });
    row->addWidget(m_keep);
    // Undo shows no state, so no member is kept for refresh.
    auto *undo = new HUDButton(QString(), this);
    undo->setIcon(SymbolIcons::icon(QStringLiteral("arrow.uturn.backward")));
    undo->setToolTip(QStringLiteral("Undo (Ctrl+Z)"));
    undo->setAccessibleName(QStringLiteral("Undo"));
    connect(undo, &QAbstractButton::clicked, this, [this] { Q_EMIT m_model.undoPressed(); });
    row->addWidget(undo);

    connect(&m_model, &RecordingPillModel::changed, this, &DrawingToolRow::refresh);
    // The signal reports later changes only, so the first state is read here, after the last
    // widget that refresh uses has been created.
    refresh();
}

// Sets the full state from the model each time instead of tracking what changed, so it can be
// called repeatedly without harm.
void DrawingToolRow::refresh()
{
    for (auto it = m_tools.begin(); it != m_tools.end(); ++it)
        it.value()->setOn(it.key() == m_model.tool());
    // While the redact tool is active, the slot shows the cover style in place of the colours and
    // the sizes are disabled; the chosen size stays highlighted and can be used again with the
    // next tool.
    const bool redacting = m_model.tool() == InkTool::redact;
    m_slot->setCurrentIndex(redacting ? 1 : 0);
    for (auto it = m_swatches.begin(); it != m_swatches.end(); ++it) {
        // The cast holds because the constructor puts nothing but Swatch objects into this map;
        // the header stores plain widgets since the class is local to this file.
        static_cast<Swatch *>(it.value())->chosen = it.key() == m_model.color();
        it.value()->update();
    }
    m_redaction->setText(EditorRedactionModes::title(InkShapeAnnotation::redactionMode(m_model.redaction())));
    for (QAction *action : m_redaction->menu()->actions())
        action->setChecked(action->data().toInt() == int(m_model.redaction()));
    for (auto it = m_sizes.begin(); it != m_sizes.end(); ++it) {
        it.value()->setOn(it.key() == m_model.size());
        it.value()->setEnabled(!redacting);
    }
    m_keep->setOn(m_model.keep());
    // Gives assistive technology the on or off state in words, beside the visual highlight.
    m_keep->setAccessibleDescription(m_model.keep() ? QStringLiteral("On") : QStringLiteral("Off"));
}
