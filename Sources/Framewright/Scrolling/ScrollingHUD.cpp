/*
 * Builds the floating panel of a scrolling capture and keeps it in step with its model. Clicks on
 * the buttons and the switch leave as request signals of the model, and the widgets change nothing
 * by themselves. When the model reports a change, one refresh reads its state again and sets
 * texts, visibility and enabled states from it. The preview strip and the switch are painted by
 * hand from the last values they were given.
 */
#include "Framewright/Scrolling/ScrollingHUD.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPushButton.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Scrolling/ScrollingHUDModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int stripWidth = 62;
constexpr int stripTall = 196;
constexpr int stripShort = 150;
constexpr int panelPadding = 16;

// Scales the alpha the colour already has instead of replacing it, so a colour at 0.5 asked for
// 0.6 ends at 0.3.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The status label renders rich text, so a "<" or "&" in a message would be read as markup without
// this.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

ScrollingStrip::ScrollingStrip(QWidget *parent) : QWidget(parent)
{
    setFixedSize(stripWidth, stripTall);
    setAccessibleName(QString());
}

void ScrollingStrip::show(const QImage &image, const std::optional<std::pair<qreal, qreal>> &viewport)
{
    m_image = image;
    m_viewport = viewport;
    update();
}

void ScrollingStrip::setStripHeight(int height)
{
    setFixedHeight(height);
}

// Puts the lower edge of the viewport on the strip's bottom edge, without scrolling past either
// end of the content. Content 1000 tall with the viewport ending at 0.5 in a 196 strip gives 500 -
// 196 = 304, and at 1.0 it gives 804. Content shorter than the strip gives 0 and stays at the top.
qreal ScrollingStrip::scrollOffset(qreal contentHeight, qreal upperFraction, qreal stripHeight)
{
    return std::min(
        std::max(contentHeight * upperFraction - stripHeight, 0.0), std::max(contentHeight - stripHeight, 0.0));
}

void ScrollingStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    QPainterPath clip;
    clip.addRoundedRect(bounds, 6, 6);
    painter.setClipPath(clip);
    painter.fillRect(bounds, withAlpha(Theme::raised().resolve(palette()), 0.6));
    if (!m_image.isNull()) {
        const qreal w = bounds.width();
        // The image is scaled to the strip's width and keeps its proportions: 1240 by 8000 pixels
        // become 62 by 400.
        const qreal content = w * qreal(m_image.height()) / qreal(std::max(m_image.width(), 1));
        // With no viewport known, the strip shows the end of the image.
        const qreal upper = m_viewport ? m_viewport->second : 1.0;
        const qreal offset = scrollOffset(content, upper, bounds.height());
        painter.drawImage(QRectF(0, -offset, w, content), m_image);
        if (m_viewport) {
            // On a very tall image the band would shrink to a hairline, so it is kept at least 2
            // high.
            const qreal band = std::max(content * (m_viewport->second - m_viewport->first), 2.0);
            // Fractions are measured on the whole content; taking off the offset moves the band
            // into the strip's coordinates.
            const QRectF marker(0, content * m_viewport->first - offset, w, band);
            painter.fillRect(marker, QColor(255, 255, 255, 128));
            painter.fillRect(QRectF(marker.x(), marker.y(), w, 1), QColor(0, 0, 0, 64));
        }
    }
    // The border is drawn last and unclipped, so neither the image nor the rounded clip cuts into
    // it. The 0.25 inset is half the pen width, which keeps the whole stroke inside the widget.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0, 0, 0, 38), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
}

ScrollingSwitch::ScrollingSwitch(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QStringLiteral("Auto Scroll"));
    setToolTip(QStringLiteral("Scroll down automatically. Needs Accessibility access."));
}

// Only stores and repaints the state. It emits no signal, so setting it from the model cannot come
// back as a click.
void ScrollingSwitch::setOn(bool on)
{
    m_on = on;
    update();
}

void ScrollingSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? Theme::accentInk().resolve(palette())
                          : withAlpha(palette().color(QPalette::Active, QPalette::WindowText), 0.18));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob's diameter leaves a margin of 2 above and below it in the track, and the same 2 is
    // used at either end.
    const qreal knob = track.height() - 4;
    const qreal x = m_on ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

// A release outside the widget does not count, so a press can be taken back by dragging away. The
// switch does not flip here: it moves when the model's new state arrives through setOn.
void ScrollingSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (isEnabled() && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// The widgets are created without parents and get them when their layouts are attached. A null
// model is allowed: nothing is connected and the panel keeps its initial texts.
ScrollingHUD::ScrollingHUD(ScrollingHUDModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_content = new QWidget;
    m_content->setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    column->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("Scrolling capture"));
    title->setFont(sized(font(), 13, QFont::DemiBold));
    column->addWidget(title);

    // The note that replaces the progress while the screen cannot be read.
    m_permission = new QWidget;
    auto *note = new QHBoxLayout(m_permission);
    note->setContentsMargins(0, 12, 0, 14);
    note->setSpacing(10);
    auto *lock = new QLabel;
    lock->setPixmap(SymbolIcons::icon(QStringLiteral("lock")).pixmap(14, 14));
    lock->setFixedWidth(16);
    lock->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    note->addWidget(lock, 0, Qt::AlignTop);
    auto *noteTexts = new QVBoxLayout;
    noteTexts->setSpacing(4);
    auto *noteTitle = new QLabel(QStringLiteral("Screen Recording is off for Lumatrope."));
    noteTitle->setFont(sized(font(), 13, QFont::DemiBold));
    noteTitle->setWordWrap(true);
    auto *noteBody = new QLabel(QStringLiteral("Lumatrope cannot read the screen in this session. Sign in to an X11 "
                                               "session, then quit and reopen Lumatrope."));
    noteBody->setFont(sized(font(), 12));
    noteBody->setWordWrap(true);
    noteTexts->addWidget(noteTitle);
    noteTexts->addWidget(noteBody);
    note->addLayout(noteTexts, 1);
    column->addWidget(m_permission);

    m_progress = new QWidget;
    auto *progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 12, 0, 14);
    progress->setSpacing(14);
    m_strip = new ScrollingStrip;
    progress->addWidget(m_strip, 0, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    m_size = new QLabel;
    m_size->setObjectName(QStringLiteral("scrollingSize"));
    QFont sizeFont = Theme::tabular(sized(font(), 26, QFont::DemiBold));
    sizeFont.setStretch(QFont::Expanded);
    m_size->setFont(sizeFont);
    m_caption = new QLabel;
    m_caption->setFont(Theme::tabular(sized(font(), 11)));
    QPalette captionPalette = m_caption->palette();
    captionPalette.setColor(QPalette::WindowText, Theme::ink2().resolve(palette()));
    m_caption->setPalette(captionPalette);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("scrollingStatus"));
    m_status->setFont(sized(font(), 12));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::RichText);
    // Reserves all the width left beside the strip: the panel less both paddings, the strip and
    // the 14 of spacing. The wrapped text then breaks at the column's full width.
    m_status->setMinimumWidth(panelWidth - 2 * panelPadding - stripWidth - 14);
    right->addWidget(m_size);
    right->addWidget(m_caption);
    right->addWidget(m_status);
    right->addStretch(1);
    progress->addLayout(right, 1);
    column->addWidget(m_progress);

    m_autoRow = new QWidget;
    auto *autoColumn = new QVBoxLayout(m_autoRow);
    autoColumn->setContentsMargins(0, 0, 0, 6);
    autoColumn->setSpacing(0);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Theme::rule().name(QColor::HexArgb)));
    autoColumn->addWidget(divider);
    auto *autoLine = new QHBoxLayout;
    autoLine->setContentsMargins(0, 8, 0, 8);
    auto *autoLabel = new QLabel(QStringLiteral("Auto Scroll"));
    autoLabel->setFont(sized(font(), 13));
    m_switch = new ScrollingSwitch;
    m_switch->setObjectName(QStringLiteral("scrollingAutoScroll"));
    autoLine->addWidget(autoLabel);
    autoLine->addStretch(1);
    autoLine->addWidget(m_switch);
    autoColumn->addLayout(autoLine);
    column->addWidget(m_autoRow);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    // The stretch pushes the buttons to the right. Hidden ones take up no room, so those that
    // remain close up.
    footer->addStretch(1);
    m_cancel = new HUDPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("scrollingCancel"));
    m_cancel->setToolTip(QStringLiteral("Discard this scrolling capture"));
    m_settings = new HUDPushButton(QStringLiteral("Open Settings"));
    m_settings->setToolTip(QStringLiteral("Open Privacy & Security in the desktop's settings"));
    m_retry = new HUDPushButton(QStringLiteral("Retry"));
    m_retry->setObjectName(QStringLiteral("scrollingRetry"));
    m_retry->setToolTip(QStringLiteral("Try capturing the current view again"));
    m_done = new HUDPushButton(QStringLiteral("Done"), true);
    m_done->setObjectName(QStringLiteral("scrollingDone"));
    m_done->setToolTip(QStringLiteral("Save the captured image"));
    for (HUDPushButton *button : { m_cancel, m_settings, m_retry, m_done })
        footer->addWidget(button);
    column->addLayout(footer);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(glass(m_content, GlassShape::roundedRect(16)));

    if (m_model) {
        connect(m_cancel, &QAbstractButton::clicked, m_model, &ScrollingHUDModel::cancelRequested);
        connect(m_settings, &QAbstractButton::clicked, m_model, &ScrollingHUDModel::openSettingsRequested);
        connect(m_retry, &QAbstractButton::clicked, m_model, &ScrollingHUDModel::retryRequested);
        connect(m_done, &QAbstractButton::clicked, m_model, &ScrollingHUDModel::doneRequested);
        connect(m_switch, &ScrollingSwitch::clicked, m_model, &ScrollingHUDModel::toggleAutoScrollRequested);
        connect(m_model, &ScrollingHUDModel::changed, this, &ScrollingHUD::refresh);
    }
    // The changed signal only covers later changes, so the state the model already has is read
    // once here.
    refresh();
}

// Sets everything from the model's present state and depends on no earlier call, so it may run at
// any time and repeatedly.
void ScrollingHUD::refresh()
{
    if (!m_model)
        return;
    const ScrollingHUDModel &model = *m_model;
    const bool off = model.screenRecordingOff();
    const bool headline = model.headline().has_value();
    m_permission->setVisible(off);
    m_progress->setVisible(!off);
    // A headline needs room for its longer message, so the Auto Scroll row goes away and the strip
    // drops from 196 to 150.
    m_autoRow->setVisible(!off && !headline);
    m_strip->setStripHeight(headline ? stripShort : stripTall);
    m_strip->show(model.preview(), model.viewport());
    // Inside this function the name hides the font helper above. Before the first pixels are in,
    // the size and its caption stay hidden instead of showing 0.
    const bool sized = model.pixelHeight() >= 1;
    m_size->setVisible(sized);
    m_caption->setVisible(sized);
    m_size->setText(QString::number(model.pixelHeight()));
    m_caption->setText(QStringLiteral("px tall · %1 wide").arg(model.pixelWidth()));
    const QString status = headline
        ? QStringLiteral("<b>%1</b> %2").arg(escaped(*model.headline()), escaped(model.status()))
        : escaped(model.status());
    m_status->setText(QStringLiteral("<div style=\"line-height: 120%;\">%1</div>").arg(status));
    // The gap separates the status from the size lines; without them the text starts level with
    // the strip's top.
    m_status->setContentsMargins(0, model.pixelHeight() > 0 ? 10 : 0, 0, 0);
    m_switch->setOn(model.isAutoScrolling());
    m_switch->setEnabled(model.canAutoScroll());
    m_settings->setVisible(model.showsSettings());
    // This is exactly the case in which Done is hidden below, so the two are not prominent side by
    // side.
    m_settings->setProminent(off && !model.canFinish());
    m_retry->setVisible(model.showsRetry() && !off);
    // Frames captured before the screen became unreadable can still be saved, so Done stays while
    // the model can finish. With the screen readable but nothing to save, it is shown disabled.
    m_done->setVisible(!off || model.canFinish());
    m_done->setEnabled(model.canFinish());
}
