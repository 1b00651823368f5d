/*
 * Holds the stack's state and announces changes to it. Setters store the new value before
 * emitting, so a slot can read it back; apart from setCards(), they stay silent when nothing
 * changed.
 */
#include "Framewright/QuickAccess/QuickAccessModel.h"

#include "Framewright/QuickAccess/QuickAccessCard.h"

QuickAccessModel::QuickAccessModel(QObject *parent) : QObject(parent)
{ }

QList<QuickAccessCard *> QuickAccessModel::cards() const
{
    QList<QuickAccessCard *> live;
    for (const QPointer<QuickAccessCard> &card : m_cards) {
        // Skips cards destroyed since setCards(), whose pointers have become null.
        if (card)
            live.append(card.data());
    }
    return live;
}

void QuickAccessModel::setCards(const QList<QuickAccessCard *> &cards)
{
    m_cards.clear();
    for (QuickAccessCard *card : cards) {
        // Nulls and repeats take up no place: with a limit of 2, the list A, null, A, B keeps A
        // and B.
        if (card && m_cards.size() < m_layout.maxCards && !m_cards.contains(card))
            m_cards.append(card);
    }
    Q_EMIT cardsChanged();
}

void QuickAccessModel::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    Q_EMIT hoveringChanged(hovering);
}

void QuickAccessModel::setHoveredCard(const std::optional<QUuid> &card)
{
    if (card == m_hoveredCard)
        return;
    m_hoveredCard = card;
    Q_EMIT hoveredCardChanged();
}

void QuickAccessModel::setLayout(const QuickAccessLayout &layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    Q_EMIT layoutChanged();
}

void QuickAccessModel::setEdge(QuickAccessEdge edge)
{
    if (edge == m_edge)
        return;
    m_edge = edge;
    Q_EMIT edgeChanged();
}

void QuickAccessModel::setSaveAsks(bool asks)
{
    if (asks == m_saveAsks)
        return;
    m_saveAsks = asks;
    Q_EMIT saveAsksChanged(asks);
}

bool QuickAccessModel::fanned() const
{
    // Counts live cards only, not stored entries.
    return m_hovering && cards().size() >= 2;
}
