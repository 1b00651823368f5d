#pragma once

#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class QuickAccessCard;

// What the stack view draws: the cards (front first), the pointer over them and the settings that
// shape them. The controller writes it; views follow its signals. GUI thread only.
class QuickAccessModel : public QObject
{
    Q_OBJECT

public:
    explicit QuickAccessModel(QObject *parent = nullptr);

    // The live cards; the model does not own them, and a destroyed card drops out.
    QList<QuickAccessCard *> cards() const;
    // At most layout().maxCards are kept, the front ones.
    void setCards(const QList<QuickAccessCard *> &cards);

    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    std::optional<QUuid> hoveredCard() const { return m_hoveredCard; }
    void setHoveredCard(const std::optional<QUuid> &card);
    const QuickAccessLayout &layout() const { return m_layout; }
    void setLayout(const QuickAccessLayout &layout);
    QuickAccessEdge edge() const { return m_edge; }
    void setEdge(QuickAccessEdge edge);
    bool saveAsks() const { return m_saveAsks; }
    void setSaveAsks(bool asks);

    // Hovered with at least two cards.
    bool fanned() const;
    QList<double> tops(bool fanned) const { return m_layout.tops(int(cards().size()), fanned); }

Q_SIGNALS:
    void cardsChanged();
    void hoveringChanged(bool hovering);
    void hoveredCardChanged();
    void layoutChanged();
    void edgeChanged();
    void saveAsksChanged(bool asks);

private:
    QList<QPointer<QuickAccessCard>> m_cards;
    bool m_hovering = false;
    std::optional<QUuid> m_hoveredCard;
    QuickAccessLayout m_layout { QuickAccessSize::medium };
    QuickAccessEdge m_edge = QuickAccessEdge::left;
    bool m_saveAsks = false;
};
