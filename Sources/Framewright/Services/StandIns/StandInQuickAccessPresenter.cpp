#include "Framewright/Services/StandIns/StandInQuickAccessPresenter.h"

#include "Framewright/Services/StandIns/StandInJournal.h"

void StandInQuickAccessPresenter::playShutter(const QImage &, const QRectF &, quint32, std::function<void()> landed)
{
    if (landed)
        landed();
}

void StandInQuickAccessPresenter::show(const PresentedCard &card, quint32, CardArrival arrival, bool)
{
    m_journal.record(QStringLiteral("quickAccess.show %1x%2 %3 status=%4")
                         .arg(card.image.width())
                         .arg(card.image.height())
                         .arg(arrival == CardArrival::landed ? QStringLiteral("landed") : QStringLiteral("slide"))
                         .arg(card.status.value_or(QStringLiteral("none"))));
}
