#include "Framewright/QuickAccess/CardTimers.h"

#include "Framewright/Design/NoticeClock.h"

#include <utility>

CardTimers::~CardTimers()
{
    for (quint64 token : std::as_const(m_tokens))
        m_clock.cancel(token);
}

void CardTimers::start(const QUuid &card, double seconds, std::function<void()> work)
{
    cancel(card);
    // The timers cancel every wait left as they go: a call that runs finds them here.
    m_tokens.insert(card, m_clock.callAfter(seconds, [this, card, work = std::move(work)] {
        m_tokens.remove(card);
        work();
    }));
}

void CardTimers::cancel(const QUuid &card)
{
    if (const quint64 token = m_tokens.take(card))
        m_clock.cancel(token);
}
