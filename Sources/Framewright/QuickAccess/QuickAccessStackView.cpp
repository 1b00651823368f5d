/*
 * Keeps one view per card of the model and places those views as a collapsed stack or an open fan.
 * Model signals drive it: syncCards makes and drops views by card id, then arrange moves, reveals
 * and stacks them, so the two run in that order. arrange also sets the hover region, and
 * updateShape turns that region and the card outlines into the panel's mask, again at each
 * animation step. In the other direction, checkPointer compares the pointer with the hover region
 * and reports changes to the controller, while card actions and drag requests are passed on to it.
 */
#include "Framewright/QuickAccess/QuickAccessStackView.h"

#include "Framewright/Design/Motion.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessCardView.h"
#include "Framewright/QuickAccess/QuickAccessModel.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"

#include <QCursor>
#include <QEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QTimer>

#include <cmath>

namespace {

// Rounds to the nearest pixel, halves away from zero: 12.5 gives 13, where a plain cast would give
// 12.
int whole(double v)
{
    return int(std::lround(v));
}

} // namespace

QuickAccessStackView::QuickAccessStackView(
    QuickAccessModel &model, QuickAccessStackController &controller, QWidget *parent)
    : QWidget(parent), m_model(model), m_controller(controller)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_hoverArea = new QWidget(this);
    m_hoverArea->setAttribute(Qt::WA_TranslucentBackground);
    // This child only holds the hover region's geometry; presses and moves pass through it.
    m_hoverArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pointerPoll = new QTimer(this);
    m_pointerPoll->setInterval(100);
    connect(m_pointerPoll, &QTimer::timeout, this, &QuickAccessStackView::checkPointer);

    connect(&m_model, &QuickAccessModel::cardsChanged, this, [this] {
        // Views must exist before arrange runs, since it skips a card that has none.
        syncCards();
        arrange(true);
    });
    connect(&m_model, &QuickAccessModel::hoveringChanged, this, [this] { arrange(true); });
    connect(&m_model, &QuickAccessModel::hoveredCardChanged, this, [this] { arrange(false); });
    connect(&m_model, &QuickAccessModel::saveAsksChanged, this, [this](bool asks) {
        for (QuickAccessCardView *view : std::as_const(m_views))
            view->setSaveAsks(asks);
    });
    connect(&m_controller, &QuickAccessStackController::searchOutcomeChanged, this, [this] {
        for (QuickAccessCard *card : m_model.cards()) {
            if (QuickAccessCardView *view = m_views.value(card->id()))
                view->setSearchOutcome(m_controller.searchOutcome(card));
        }
    });
    connect(&m_model, &QuickAccessModel::layoutChanged, this, [this] {
        // Every card is drawn afresh at the new size.
        qDeleteAll(m_views);
        // syncCards makes views only for ids missing from the map, so the deleted ones have to
        // leave it first. Their animations are their children and go with them, which nulls the
        // pointers in m_moves.
        m_views.clear();
        updateGeometry();
        syncCards();
        arrange(false);
    });
    syncCards();
    arrange(false);
}

QSize QuickAccessStackView::sizeHint() const
{
    const QuickAccessLayout &l = m_model.layout();
    // Room for a full fan whatever the number of cards now: with height 100, margin 20, fan gap 10
    // and at most 3 cards, 100 + 40 + 2 * 110 = 360.
    return { whole(l.width + 2 * l.margin), whole(l.height + 2 * l.margin + (l.height + l.fanGap) * (l.maxCards - 1)) };
}

bool QuickAccessStackView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        m_pointerPoll->start();
        checkPointer();
        break;
    case QEvent::Leave:
        checkPointer();
        break;
    case QEvent::Hide:
        m_pointerPoll->stop();
        // With the poll stopped nothing else would report the pointer as gone, so hovering is
        // ended here.
        if (m_inside) {
            m_inside = false;
            m_controller.setHovering(false);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void QuickAccessStackView::checkPointer()
{
    // The pointer is read directly: the event stream may be behind, and a leave can come while a
    // tooltip or the preview passes over the stack.
    const bool inside = isVisible() && hoverRegion().contains(mapFromGlobal(QCursor::pos()));
    // Between the hover region and the widget's edge the poll keeps running, so moving back onto
    // the stack is noticed without a new Enter event. It stops only once the pointer is outside
    // both.
    if (!inside && !rect().contains(mapFromGlobal(QCursor::pos())))
        m_pointerPoll->stop();
    else if (!m_pointerPoll->isActive())
        m_pointerPoll->start();
    if (inside == m_inside)
        return;
    // Stored before the call, so a check made while the controller reacts doesn't report the same
    // change twice.
    m_inside = inside;
    m_controller.setHovering(inside);
}

void QuickAccessStackView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(false);
}

QPoint QuickAccessStackView::viewOrigin(int index, bool fanned) const
{
    const QuickAccessLayout &l = m_model.layout();
    const QList<double> tops = m_model.tops(fanned);
    const double top = index < tops.size() ? tops.at(index) : 0;
    // A card view is larger than its plate by outerMargin on the left and top, so its origin lies
    // that much further out: with a layout margin of 20 and an outer margin of 8, x is 12.
    return QPoint(whole(l.margin) - QuickAccessCardView::outerMargin, whole(top) - QuickAccessCardView::outerMargin);
}

void QuickAccessStackView::syncCards()
{
    const QList<QuickAccessCard *> cards = m_model.cards();
    QSet<QUuid> live;
    for (QuickAccessCard *card : cards)
        live.insert(card->id());
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!live.contains(it.key())) {
            // Deletion is deferred because a signal of this very view may have led here; hiding it
            // takes it off the screen at once.
            it.value()->deleteLater();
            it.value()->hide();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < cards.size(); ++i) {
        QuickAccessCard *card = cards.at(i);
        if (m_views.contains(card->id()))
            continue;
        auto *view = new QuickAccessCardView(card, m_model.layout(), this);
        view->setSaveAsks(m_model.saveAsks());
        view->setSearchOutcome(m_controller.searchOutcome(card));
        // The view's callbacks can outlast the card, so they hold it weakly. A file request for a
        // card that has gone is still answered, with an empty URL, so the requester isn't left
        // waiting.
        QPointer<QuickAccessCard> weak(card);
        view->setFileSource([this, weak](std::function<void(QUrl)> done) {
            if (weak)
                m_controller.prepareDragFile(weak, std::move(done));
            else
                done(QUrl());
        });
        view->setGroupDragSource([this](std::function<void(std::optional<QuickAccessGroupDrag>)> done) {
            m_controller.prepareDragOfAllCards(std::move(done));
        });
        connect(view, &QuickAccessCardView::actionTriggered, this, [this, weak](QuickAccessAction action) {
            if (weak)
                m_controller.perform(action, weak);
        });
        // The id is captured by value, so a hover change can be reported even after the card has
        // gone.
        const QUuid id = card->id();
        connect(view, &QuickAccessCardView::hoverChanged, this,
            [this, id](bool inside) { m_controller.setHoveredCard(id, inside); });
        m_views.insert(id, view);
        // A card without a flight before it comes in from the stack's edge.
        QPoint start = viewOrigin(i, m_model.fanned());
        // Only x is moved out of sight, just past the edge; y is already final. The differing x is
        // what makes arrange slide the view in.
        if (card->arrival == QuickAccessArrival::slide && !Motion::reduceMotion())
            start.setX(m_model.edge() == QuickAccessEdge::left ? -view->width() : width());
        view->move(start);
        view->show();
    }
}

void QuickAccessStackView::arrange(bool animated)
{
    const QList<QuickAccessCard *> cards = m_model.cards();
    const bool fanned = m_model.fanned();
    const QuickAccessLayout &l = m_model.layout();
    const bool animate = animated && !Motion::reduceMotion() && isVisible();
    for (int i = 0; i < cards.size(); ++i) {
        QuickAccessCard *card = cards.at(i);
        QuickAccessCardView *view = m_views.value(card->id());
        if (!view)
            continue;
        // In a collapsed stack only the front card reacts to the pointer; in a fan they all do.
        const bool takesPointer = i == 0 || fanned;
        view->setRevealed(takesPointer && m_model.hoveredCard() == card->id());
        view->setPeeking(i > 0 && !fanned);
        view->setStackPlace(QuickAccessLayout::scale(i, fanned), l.peekStrip(i, fanned));
        view->setAttribute(Qt::WA_TransparentForMouseEvents, !takesPointer);
        const QPoint target = viewOrigin(i, fanned);
        // Stopping leaves the view where it is at that moment, and the next move sets no start
        // value, so it carries on from there without a jump.
        if (QPropertyAnimation *running = m_moves.value(card->id()))
            running->stop();
        if (view->pos() != target) {
            // A view still off its column is animated even when no animation was asked for;
            // otherwise a hover change during a slide-in would snap the card into place. Purely
            // vertical moves follow the animate flag.
            if (animate || view->pos().x() != target.x()) {
                auto *move = new QPropertyAnimation(view, "pos", view);
                move->setDuration(view->pos().x() != target.x() && !Motion::reduceMotion() ? 300 : 240);
                move->setEasingCurve(QEasingCurve::OutCubic);
                move->setEndValue(target);
                // The mask has to follow the moving view, or the card would be cut off along its
                // way.
                connect(move, &QPropertyAnimation::valueChanged, this, &QuickAccessStackView::updateShape);
                connect(move, &QPropertyAnimation::finished, this, &QuickAccessStackView::updateShape);
                m_moves.insert(card->id(), move);
                move->start(QAbstractAnimation::DeleteWhenStopped);
            } else {
                view->move(target);
            }
        }
    }
    // The front card lies uppermost, each older one behind the newer ones.
    for (int i = int(cards.size()) - 1; i >= 0; --i) {
        // raise() puts a view above all its siblings, so going from the oldest to the newest
        // leaves index 0 on top.
        if (QuickAccessCardView *view = m_views.value(cards.at(i)->id()))
            view->raise();
    }
    // The stack's hover region covers every visible card with some slop around it.
    const QList<double> tops = m_model.tops(fanned);
    const double bottom = sizeHint().height() - l.margin;
    // The last card has the highest place, so the region grows upward with the fan. Without cards
    // it is one card high: with a widget height of 360, margin 20 and card height 100, bottom is
    // 340 and top 240; a slop of 8 then makes it run from 232 to 348.
    const double top = tops.isEmpty() ? bottom - l.height : tops.constLast();
    m_hoverArea->setGeometry(whole(l.margin - l.hoverSlop), whole(top - l.hoverSlop), whole(l.width + 2 * l.hoverSlop),
        whole(2 * l.hoverSlop + bottom - top));
    m_hoverArea->lower();
    updateShape();
}

// Computed from the model's tops, not from the views, so a running move doesn't affect it. The
// views' outer margin is left out.
QList<QRect> QuickAccessStackView::cardRects() const
{
    QList<QRect> rects;
    const bool fanned = m_model.fanned();
    const QuickAccessLayout &l = m_model.layout();
    const QList<double> tops = m_model.tops(fanned);
    for (double top : tops)
        rects.append(QRect(whole(l.margin), whole(top), whole(l.width), whole(l.height)));
    return rects;
}

QRect QuickAccessStackView::hoverRegion() const
{
    return m_hoverArea->geometry();
}

void QuickAccessStackView::updateShape()
{
    QWidget *panel = window();
    // Without a panel around it this widget is its own window, and no mask is set.
    if (!panel || panel == this)
        return;
    // The panel takes the pointer only where it shows something: over its cards (with their glow
    // where a compositor blends it in) and, where it is translucent, over the hover region. Without a
    // compositor the hover region would show the panel's bare background, a grey box around the
    // cards: it stays out of the shape, and the pointer is followed from the first card it enters.
    const bool translucent = panel->testAttribute(Qt::WA_TranslucentBackground);
    QRegion shape;
    if (translucent)
        shape = QRect(m_hoverArea->mapTo(panel, QPoint()), m_hoverArea->size());
    for (QuickAccessCardView *view : std::as_const(m_views)) {
        if (!view->isVisible())
            continue;
        // The mask is in the panel's coordinates, so each view's region is shifted by its place
        // there.
        const QPoint offset = view->mapTo(panel, QPoint());
        // A card's own mask is its plate where nothing is translucent, cut to its strip when it peeks.
        const QRegion own = view->mask();
        // A view's own mask wins; without one, a translucent panel takes the view's whole
        // rectangle, glow included, and an opaque one only the plate's outline.
        if (!own.isEmpty())
            shape += own.translated(offset);
        else if (translucent)
            shape += QRect(offset, view->size());
        else
            shape += QRegion(view->plateShape().toFillPolygon().toPolygon()).translated(offset);
    }
    panel->setMask(shape);
}
