#pragma once

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QPropertyAnimation;
class QTimer;
class QuickAccessCard;
class QuickAccessCardView;
class QuickAccessModel;
class QuickAccessStackController;

// The root widget of the quick-access panel: the model's cards drawn as a stack, the newest in front,
// the older ones peeking out above it, fanned out upward while the pointer is over a stack of two or
// more. It decides which card is revealed or peeking, which takes clicks, how a card comes in, and
// reports the pointer over the stack and over each card to the controller; each card's actions go to
// the controller too. Cards keep their views (and so their notices) while they move in the stack.
// GUI thread only.
class QuickAccessStackView : public QWidget
{
    Q_OBJECT

public:
    QuickAccessStackView(QuickAccessModel &model, QuickAccessStackController &controller, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QuickAccessCardView *cardView(const QUuid &id) const { return m_views.value(id); }
    // Where each card's picture stands, front card first (widget coordinates, after animations).
    QList<QRect> cardRects() const;
    QRect hoverRegion() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncCards();
    void arrange(bool animated);
    void updateShape();
    void checkPointer();
    QPoint viewOrigin(int index, bool fanned) const;

    QuickAccessModel &m_model;
    QuickAccessStackController &m_controller;
    QWidget *m_hoverArea = nullptr;
    // The pointer is followed while it is anywhere over the panel: the cards lie above the hover
    // region and take its events.
    QTimer *m_pointerPoll = nullptr;
    bool m_inside = false;
    QHash<QUuid, QuickAccessCardView *> m_views;
    QHash<QUuid, QPointer<QPropertyAnimation>> m_moves;
};
