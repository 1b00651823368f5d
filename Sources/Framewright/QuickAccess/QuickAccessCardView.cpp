/*
 * Draws one card of the stack and arranges its children: the picture lowest, then recording marks,
 * notice, fading controls, an overlay that ignores the mouse, and the search ring. Signals from
 * the card and calls from the owner change stored state and then run the matching update method;
 * updateControls() ends in layoutChildren(), which also refreshes the notice and the mask.
 * Positions derive from cardRect(), the scaled card inside a widget whose size hint stays the
 * same. The picture widget is rebuilt when the image changes, so its settings are kept here too.
 * Clicks leave as actionTriggered; a drag begun on a button is handed to the picture.
 */
#include "Framewright/QuickAccess/QuickAccessCardView.h"

#include "Framewright/Design/FadingLayer.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/QuickAccess/CardPieces.h"
#include "Framewright/QuickAccess/HoverTracker.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessThumbnail.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

constexpr int revealMs = 200;
// The glow, the search ring and plateShape() reach this far beyond the card. Their corner radius
// grows by the same amount, which keeps the curves concentric with the card's own corners.
constexpr qreal ringOutset = 2;
constexpr qreal editingOpacity = 0.45;

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The Copy and Save pill: both halves on one glass capsule with a hairline between them.
class PillRow : public QWidget
{
public:
    PillRow(QuickPillButton *copy, QuickPillButton *save, const QuickAccessControls &controls, QWidget *parent)
        : QWidget(parent), m_copy(copy), m_save(save), m_controls(controls)
    {
        // The buttons arrive without a parent, so this is where they gain an owner. It also makes
        // them grandchildren of the controls layer, which matters to the search for direct
        // children in layoutChildren().
        copy->setParent(this);
        save->setParent(this);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QSize sizeHint() const override
    {
        // The extra 1 is the gap that holds the divider.
        return { m_copy->sizeHint().width() + 1 + m_save->sizeHint().width(), int(std::lround(m_controls.pillHeight)) };
    }
    // Must run again after a title or font change, because the widths come from the buttons' size
    // hints. With a Copy half 50 wide, Save starts at 51.
    void relayout()
    {
        resize(sizeHint());
        m_copy->setGeometry(0, 0, m_copy->sizeHint().width(), height());
        m_save->setGeometry(m_copy->width() + 1, 0, m_save->sizeHint().width(), height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(FadingLayer::opacityOf(this));
        painter.setRenderHint(QPainter::Antialiasing);
        const bool translucent = window() && window()->testAttribute(Qt::WA_TranslucentBackground);
        CardGlass::paint(painter, QRectF(rect()), GlassShape::capsule(), palette(), translucent);
        QColor divider = palette().color(QPalette::WindowText);
        divider.setAlphaF(0.22f);
        // Centres a half-pixel line in the one-pixel gap: for a Copy half 50 wide it covers 50.25
        // to 50.75.
        const qreal x = m_copy->width() + 0.25;
        painter.fillRect(QRectF(x, (height() - m_controls.dividerHeight) / 2, 0.5, m_controls.dividerHeight), divider);
    }

private:
    QuickPillButton *m_copy;
    QuickPillButton *m_save;
    QuickAccessControls m_controls;
};

// The caption of a recording card between its bottom buttons: the notice while one shows.
class CaptionPill : public QWidget
{
public:
    CaptionPill(const QuickAccessControls &controls, QWidget *parent) : QWidget(parent), m_controls(controls)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Both texts are stored and the choice is made while painting, so the caption returns as soon
    // as the notice is absent.
    void setContent(const QString &caption, const std::optional<QString> &notice)
    {
        m_caption = caption;
        m_notice = notice;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(FadingLayer::opacityOf(this));
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const bool translucent = window() && window()->testAttribute(Qt::WA_TranslucentBackground);
        CardGlass::paint(painter, QRectF(rect()), GlassShape::capsule(), palette(), translucent);
        // Keeps text 8 pixels away from each rounded end; the caption is elided to this narrower
        // width.
        const QRectF inner = QRectF(rect()).adjusted(8, 0, -8, 0);
        const QColor ink = palette().color(QPalette::WindowText);
        if (m_notice) {
            NoticeLabel::paintContent(painter, inner, *m_notice, m_controls.captionFont, ink);
            return;
        }
        QFont f = Theme::tabular(font());
        f.setPointSizeF(m_controls.captionFont);
        f.setWeight(QFont::Medium);
        painter.setFont(f);
        painter.setPen(ink);
        painter.drawText(inner, Qt::AlignCenter, QFontMetricsF(f).elidedText(m_caption, Qt::ElideRight, inner.width()));
    }

private:
    QuickAccessControls m_controls;
    QString m_caption;
    std::optional<QString> m_notice;
};

// Over everything, taking no clicks: the dim of a card open in the editor, the rim and the glow.
class CardOverlay : public QWidget
{
public:
    explicit CardOverlay(QuickAccessCardView *view) : QWidget(view), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QuickAccessCard *card = m_view->card();
        // The view holds its card through a QPointer, so this is null once the card has been
        // destroyed.
        if (!card)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF plate = m_view->cardRect();
        const QPainterPath shape = rounded(plate, QuickAccessLayout::radius);
        // The black is laid on at 1 - 0.45 = 0.55 opacity, an alpha of 140 out of 255. Revealing
        // the card lifts the dim, so setRevealed() has to repaint this overlay.
        if (card->isEditing() && !m_view->isRevealed())
            painter.fillPath(shape, QColor(0, 0, 0, int((1 - editingOpacity) * 255)));
        QuickAccessRim::paint(painter, shape);
        if (card->highlight() > 0) {
            const QRectF ring = plate.adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
            painter.setOpacity(card->highlight());
            // The 6-pixel pen straddles the ring's edge and the clip removes its outer half. What
            // remains is a 3-pixel band, from 2 pixels outside the card to about 1 pixel inside
            // it.
            painter.setClipPath(rounded(ring, QuickAccessLayout::radius + ringOutset));
            painter.setPen(QPen(palette().color(QPalette::Highlight), 6));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(rounded(ring, QuickAccessLayout::radius + ringOutset));
        }
    }

private:
    QuickAccessCardView *m_view;
};

} // namespace

QuickAccessCardView::QuickAccessCardView(QuickAccessCard *card, const QuickAccessLayout &layout, QWidget *parent)
    : QWidget(parent), m_card(card), m_layout(layout), m_noticeTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(noticeMilliseconds);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice.reset();
        updateNotice();
    });

    // The order matters from here on: layoutChildren() uses the marks, controls, overlay and
    // search ring without null checks, so all of them must exist before the first updateControls()
    // below.
    makeThumbnail();
    m_marks = new RecordingMarks(card->badge(), layout.controls, this);
    m_marks->setVisible(card->isRecording());
    m_noticeLabel = new NoticeLabel(QString(), layout.controls.captionFont, this);
    m_noticeLabel->hide();
    buildControls();
    m_overlay = new CardOverlay(this);
    m_searchRing = new IntelligenceRing(
        GlassShape::roundedRect(QuickAccessLayout::radius + ringOutset), 2.5, card->isSearching(), this);
    m_searchRing->setVisible(card->isSearching());

    auto *hover = new HoverTracker(this);
    connect(hover, &HoverTracker::hoverChanged, this, &QuickAccessCardView::hoverChanged);

    // The new picture widget has no geometry of its own yet, hence the layout straight after it is
    // made.
    connect(card, &QuickAccessCard::imageChanged, this, [this] {
        makeThumbnail();
        layoutChildren();
    });
    connect(card, &QuickAccessCard::statusChanged, this, [this] {
        // Every change restarts the notice; an absent status removes it at once.
        m_notice = m_card->status();
        if (m_notice)
            m_noticeTimer->start();
        else
            m_noticeTimer->stop();
        updateNotice();
    });
    connect(card, &QuickAccessCard::tickChanged, this, &QuickAccessCardView::updateControls);
    connect(card, &QuickAccessCard::searchingChanged, this, [this](bool searching) {
        m_searchRing->setTurning(searching);
        m_searchRing->setVisible(searching);
        updateControls();
    });
    // The overlay is the receiver, so the connection ends with it. QWidget::update has several
    // overloads and qOverload<>() picks the one without arguments.
    connect(card, &QuickAccessCard::highlightChanged, m_overlay, qOverload<>(&QWidget::update));
    connect(card, &QuickAccessCard::editingChanged, this, [this] {
        m_overlay->update();
        refreshSummary();
    });
    connect(card, &QuickAccessCard::pointSizeChanged, this, &QuickAccessCardView::refreshSummary);

    // A status set before this view existed sends no signal to it, so its notice is started by
    // hand and gets the full 2500 ms.
    if (card->status()) {
        m_notice = card->status();
        m_noticeTimer->start();
    }
    // A hidden widget gets its resize event only when it is about to be shown. The first layout
    // therefore comes from updateControls(), which needs the size set here.
    resize(sizeHint());
    updateControls();
    updateNotice();
    refreshSummary();
}

QSize QuickAccessCardView::sizeHint() const
{
    // Uses the unscaled layout size, so a shrinking card moves within the widget instead of
    // resizing it. A 200 by 120 layout gives 252 by 172.
    return { int(m_layout.width) + 2 * outerMargin, int(m_layout.height) + 2 * outerMargin };
}

QRect QuickAccessCardView::cardRect() const
{
    // A card behind the front one keeps its top edge and stays centred as it shrinks.
    const int width = int(std::lround(m_layout.width * m_scale));
    const int height = int(std::lround(m_layout.height * m_scale));
    // Half of the lost width goes to the left side. For a layout 200 wide at scale 0.9 the card is
    // 180 wide and starts at 26 + 10 = 36, while its top stays at 26.
    return QRect(outerMargin + int(std::lround((m_layout.width - width) / 2)), outerMargin, width, height);
}

void QuickAccessCardView::setStackPlace(double scale, const std::optional<double> &strip)
{
    if (qFuzzyCompare(scale, m_scale) && strip == m_strip)
        return;
    m_scale = scale;
    m_strip = strip;
    // Moves the children to the new cardRect() and, through updateMask(), applies the strip. The
    // update() after it repaints the backing and shadow, which this widget draws itself.
    layoutChildren();
    update();
}

QPainterPath QuickAccessCardView::plateShape() const
{
    const QRectF ring = QRectF(cardRect()).adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
    return rounded(ring, QuickAccessLayout::radius + ringOutset);
}

void QuickAccessCardView::makeThumbnail()
{
    // Does nothing on the first call, when the pointer is still null. Later calls drop the old
    // picture along with its connections.
    delete m_thumbnail;
    m_thumbnail = new QuickAccessThumbnail(
        m_card->image(), m_card->isRecording(), QuickAccessLayout::radius, m_layout.width / m_layout.height, this);
    // Hands the state kept in this view to the new picture, so a changed image loses neither the
    // file, the drag sources nor the curtain.
    m_thumbnail->setFileURL(m_fileURL);
    m_thumbnail->setFileSource(m_fileSource);
    m_thumbnail->setGroupDragSource(m_groupSource);
    m_thumbnail->setCurtained(m_revealed || m_peeking);
    // A child added to a parent that is already visible stays hidden until shown. It would also
    // land on top of its siblings, so it is then lowered beneath the marks and controls.
    m_thumbnail->show();
    m_thumbnail->lower();
    connect(
        m_thumbnail, &QuickAccessThumbnail::clicked, this, [this] { Q_EMIT actionTriggered(QuickAccessAction::open); });
    connect(m_thumbnail, &QuickAccessThumbnail::dropped, this,
        [this] { Q_EMIT actionTriggered(QuickAccessAction::dropped); });
    refreshSummary();
}

void QuickAccessCardView::wireButton(CardButton *button, QuickAccessAction action)
{
    button->setDragsEnabled(true);
    connect(button, &CardButton::clicked, this, [this, action] { Q_EMIT actionTriggered(action); });
    // A press on any button that moves drags the card, as a press on its picture does.
    connect(button, &CardButton::dragStarted, this, [this](const QPoint &at, Qt::KeyboardModifiers modifiers) {
        // Reads the member at the moment of the drag instead of capturing the pointer, because
        // makeThumbnail() may have replaced the picture since the button was wired.
        if (m_thumbnail)
            m_thumbnail->beginDrag(at, modifiers);
    });
}

void QuickAccessCardView::buildControls()
{
    const QuickAccessControls &c = m_layout.controls;
    // Starts hidden and fully transparent, matching m_revealed being false; setRevealed() shows
    // the layer before fading it in.
    m_controls = new FadingLayer(this);
    m_controls->setOpacity(0);
    m_controls->hide();
    m_controlsFade = new QVariantAnimation(this);
    m_controlsFade->setDuration(revealMs);
    m_controlsFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_controlsFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_controls->setOpacity(value.toReal()); });
    connect(m_controlsFade, &QVariantAnimation::finished, this, [this] {
        // Hidden controls take no clicks.
        if (!m_revealed)
            m_controls->hide();
    });

    m_copy = new QuickPillButton(QStringLiteral("Copy"), QStringLiteral("Copy to the clipboard"), c);
    m_save = new QuickPillButton(QStringLiteral("Save"), QStringLiteral("Save to the export folder"), c);
    m_pill = new PillRow(m_copy, m_save, c, m_controls);
    wireButton(m_copy, QuickAccessAction::copy);
    wireButton(m_save, QuickAccessAction::save);

    m_close = new QuickCornerButton(QStringLiteral("xmark"), QStringLiteral("Close"), c, m_controls);
    wireButton(m_close, QuickAccessAction::close);
    const bool recording = m_card->isRecording();
    // A recording gets neither a pin nor a search button, so m_pin and m_search stay null for it
    // and are checked wherever they are used. The caption pill exists only for recordings whose
    // controls ask for one.
    if (!recording) {
        m_pin = new QuickCornerButton(QStringLiteral("pin"), QStringLiteral("Pin to the screen"), c, m_controls);
        wireButton(m_pin, QuickAccessAction::pin);
        m_open = new QuickCornerButton(QStringLiteral("pencil"), QStringLiteral("Open in the editor"), c, m_controls);
        m_search = new QuickSearchButton(c, m_controls);
        wireButton(m_search, QuickAccessAction::search);
    } else {
        m_open
            = new QuickCornerButton(QStringLiteral("play.fill"), QStringLiteral("Play the recording"), c, m_controls);
        if (c.showsCaption())
            m_captionPill = new CaptionPill(c, m_controls);
    }
    wireButton(m_open, QuickAccessAction::open);
    m_trash = new QuickCornerButton(QStringLiteral("trash"), QStringLiteral("Move to the Trash"), c, m_controls);
    wireButton(m_trash, QuickAccessAction::trash);
}

QList<CardButton *> QuickAccessCardView::buttons() const
{
    // The search is recursive, so it also finds Copy and Save inside the pill.
    return m_controls->findChildren<CardButton *>();
}

CardButton *QuickAccessCardView::button(const QString &help) const
{
    // Matches the current help text and returns the first hit. Save's text changes with
    // setSaveAsks(), so a caller has to look for the wording in force.
    for (CardButton *b : buttons()) {
        if (b->help() == help)
            return b;
    }
    return nullptr;
}

int QuickAccessCardView::noticeRemainingMilliseconds() const
{
    return m_notice && m_noticeTimer->isActive() ? m_noticeTimer->remainingTime() : -1;
}

bool QuickAccessCardView::noticeShown() const
{
    // Asks for the label's own hidden flag, so the answer can be true before the window is on
    // screen. controlsShown() uses isVisible(), which also needs the parents to be shown.
    return m_noticeLabel && !m_noticeLabel->isHidden();
}

bool QuickAccessCardView::showsCaptionPill() const
{
    return m_captionPill != nullptr;
}

bool QuickAccessCardView::controlsShown() const
{
    // False from the moment a fade-out begins, even though the layer is still visible until the
    // fade ends.
    return m_revealed && m_controls->isVisible();
}

void QuickAccessCardView::layoutChildren()
{
    const QRect card = cardRect();
    const QuickAccessControls &c = m_layout.controls;
    if (m_thumbnail)
        m_thumbnail->setGeometry(card);
    m_marks->setGeometry(card);
    m_controls->setGeometry(card);
    m_overlay->setGeometry(rect());
    // The card's rectangle grown by ringOutset on every side, rounded outwards to whole pixels so
    // that no edge is cut.
    m_searchRing->setGeometry(plateShape().boundingRect().toAlignedRect());

    const int inset = int(c.inset);
    const int corner = int(std::lround(c.corner));
    const int w = card.width();
    const int h = card.height();
    // The pill must take its new size before it is centred on the next line.
    static_cast<PillRow *>(m_pill)->relayout();
    m_pill->move((w - m_pill->width()) / 2, (h - m_pill->height()) / 2);
    m_close->move(inset, inset);
    if (m_pin)
        m_pin->move(w - inset - corner, inset);
    // Button positions are relative to the controls layer, whose origin is the card's corner. With
    // a height of 120, an inset of 8 and a corner size of 24, the bottom row starts at 88.
    const int bottomTop = h - inset - corner;
    m_open->move(inset, bottomTop);
    m_trash->move(w - inset - corner, bottomTop);
    const int middleLeft = inset + corner + int(c.spacing);
    // The room between the two bottom corner buttons, equal on both sides. A width of 200 with an
    // inset of 8, a corner size of 24 and spacing of 6 leaves 200 - 2 * 38 = 124; a card too
    // narrow gets 0, not a negative width.
    const int middleWidth = std::max(0, w - 2 * middleLeft);
    if (m_search) {
        const int sh = m_search->height();
        m_search->setGeometry(middleLeft, bottomTop + (corner - sh) / 2, middleWidth, sh);
    }
    if (m_captionPill) {
        const int ch = int(std::lround(c.captionHeight));
        m_captionPill->setGeometry(middleLeft, bottomTop + (corner - ch) / 2, middleWidth, ch);
    }
    // Between its buttons the controls' layer lets presses through to the picture.
    QRegion buttonsOnly;
    for (CardButton *b : m_controls->findChildren<CardButton *>(Qt::FindDirectChildrenOnly))
        buttonsOnly += b->geometry();
    // Copy and Save are not direct children of the layer, so the loop misses them and the whole
    // pill is added instead.
    buttonsOnly += m_pill->geometry();
    m_controls->setMask(buttonsOnly);
    updateNotice();
    updateMask();
}

void QuickAccessCardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void QuickAccessCardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The mask depends on the top-level window, which may have changed since the last layout if
    // the view was given a parent in between.
    updateMask();
}

void QuickAccessCardView::updateMask()
{
    // Without a compositor nothing is translucent: the card keeps only its plate.
    const bool translucent = window() && window()->testAttribute(Qt::WA_TranslucentBackground) && window() != this;
    QRegion shape = translucent ? QRegion(rect()) : QRegion(plateShape().toFillPolygon().toPolygon());
    // A card behind the front one shows only its strip above the front card, nothing above its top.
    if (m_strip)
        shape &= QRect(0, outerMargin, width(), int(std::lround(*m_strip)));
    // Without a mask the shadow and glow can use the whole margin around the card.
    if (translucent && !m_strip)
        clearMask();
    else
        setMask(shape);
}

void QuickAccessCardView::setRevealed(bool revealed)
{
    if (revealed == m_revealed)
        return;
    // Set before the fade starts because the animation's finished handler reads it to decide
    // whether to hide the layer.
    m_revealed = revealed;
    if (m_thumbnail)
        m_thumbnail->setCurtained(m_revealed || m_peeking);
    m_marks->setVisible(m_card && m_card->isRecording() && !revealed);
    // Stopping by hand does not emit finished, so a reversed fade cannot hide the controls by
    // accident.
    m_controlsFade->stop();
    if (revealed)
        m_controls->show();
    // Begins at the opacity reached so far, which avoids a jump when the pointer turns back
    // midway: leaving at 0.4 fades from 0.4 to 0.
    m_controlsFade->setStartValue(m_controls->opacity());
    m_controlsFade->setEndValue(revealed ? 1.0 : 0.0);
    m_controlsFade->start();
    m_overlay->update();
    updateNotice();
}

void QuickAccessCardView::setPeeking(bool peeking)
{
    if (peeking == m_peeking)
        return;
    m_peeking = peeking;
    if (m_thumbnail)
        m_thumbnail->setCurtained(m_revealed || m_peeking);
}

void QuickAccessCardView::setSaveAsks(bool asks)
{
    m_saveAsks = asks;
    updateControls();
}

void QuickAccessCardView::setFileURL(const QUrl &url)
{
    m_fileURL = url;
    if (m_thumbnail)
        m_thumbnail->setFileURL(url);
}

void QuickAccessCardView::setFileSource(QuickAccessFileSource source)
{
    m_fileSource = std::move(source);
    // Passes the member, since the parameter has just been moved from.
    if (m_thumbnail)
        m_thumbnail->setFileSource(m_fileSource);
}

void QuickAccessCardView::setGroupDragSource(QuickAccessGroupSource source)
{
    m_groupSource = std::move(source);
    if (m_thumbnail)
        m_thumbnail->setGroupDragSource(m_groupSource);
}

void QuickAccessCardView::setSearchOutcome(const std::optional<QuickSearchButton::Outcome> &outcome)
{
    m_outcome = outcome;
    updateControls();
}

void QuickAccessCardView::updateControls()
{
    if (!m_card)
        return;
    m_copy->setDone(m_card->tick() == QuickAccessAction::copy);
    m_save->setDone(m_card->tick() == QuickAccessAction::save);
    m_save->setTitle(m_saveAsks ? QStringLiteral("Save…") : QStringLiteral("Save"));
    m_save->setHelp(m_saveAsks ? QStringLiteral("Choose where to save") : QStringLiteral("Save to the export folder"));
    if (m_search)
        m_search->setState(m_card->isSearching(), m_outcome);
    // A new Save title can change the pill's width, so the pill has to be measured and centred
    // again, and the controls' mask rebuilt.
    layoutChildren();
}

void QuickAccessCardView::updateNotice()
{
    if (!m_card || !m_noticeLabel)
        return;
    // Done before the early return below, so the pill's content is also updated while the label
    // stays hidden.
    if (m_captionPill)
        static_cast<CaptionPill *>(m_captionPill)->setContent(m_card->caption(), m_notice);
    const bool shown = m_notice.has_value() && !m_revealed;
    m_noticeLabel->setVisible(shown);
    if (!shown)
        return;
    const QuickAccessControls &c = m_layout.controls;
    m_noticeLabel->setText(*m_notice);
    const QRect card = cardRect();
    const qreal clearance = m_card->isRecording() ? recordingNoticeClearance : 0;
    // On a recording 200 wide with an inset of 8 this leaves 200 - 16 - 84 = 100 for the text. The
    // next line keeps the result from going below zero.
    const int room = int(card.width() - 2 * c.inset - clearance);
    const int width = std::min(m_noticeLabel->sizeHint().width(), std::max(0, room));
    const int height = int(std::lround(c.captionHeight));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a card from 26 with
    // height 120 the edge is 146, so a label 20 high with an inset of 8 starts at 118.
    m_noticeLabel->setGeometry(card.left() + int(c.inset), card.bottom() + 1 - int(c.inset) - height, width, height);
    // Each raise puts its widget above the one before, so this order is the stacking order:
    // notice, controls, overlay, search ring.
    m_noticeLabel->raise();
    m_controls->raise();
    m_overlay->raise();
    m_searchRing->raise();
}

QString QuickAccessCardView::summary() const
{
    if (!m_card)
        return {};
    QStringList parts;
    if (m_card->isEditing())
        parts << QStringLiteral("Editing");
    // Taken from the card's status and not from m_notice, so the notice timer running out does not
    // remove it from the text.
    if (m_card->status())
        parts << *m_card->status();
    parts << m_card->caption();
    return parts.join(QStringLiteral(", "));
}

void QuickAccessCardView::refreshSummary()
{
    if (m_thumbnail)
        m_thumbnail->setSummary(summary());
}

void QuickAccessCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = cardRect();
    const bool translucent = window() && window()->testAttribute(Qt::WA_TranslucentBackground);
    if (translucent) {
        // Two painted shadows: a soft wide one and a tight contact one.
        for (int i = 6; i >= 1; --i) {
            // Six nested shapes build the blur, from 16 pixels of spread at alpha 4 down to about
            // 2.7 pixels at alpha 24. They overlap, so the shadow is darkest near the card. The
            // factors (7 - i) / 3.5 average 1, which makes the six alphas add up to roughly 0.34
            // of full black.
            const qreal spread = 16.0 * i / 6;
            QColor shade(0, 0, 0, int(0.34 * 255 / 6 * (7 - i) / 3.5));
            painter.fillPath(rounded(plate.translated(0, 9).adjusted(-spread, -spread, spread, spread),
                                 QuickAccessLayout::radius + spread),
                shade);
        }
        painter.fillPath(rounded(plate.translated(0, 0.5).adjusted(-1, -1, 1, 1), QuickAccessLayout::radius + 1),
            QColor(0, 0, 0, int(0.14 * 255)));
    }
    // Painted in either case, so an opaque plate lies behind the picture even without the shadows.
    painter.fillPath(rounded(plate, QuickAccessLayout::radius), Qt::black);
}
