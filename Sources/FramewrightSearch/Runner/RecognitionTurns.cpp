#include "FramewrightSearch/Runner/RecognitionTurns.h"

RecognitionTurns::RecognitionTurns(QObject *parent) : QObject(parent)
{ }

RecognitionTurns::Ticket RecognitionTurns::take(QObject *context, std::function<void()> granted)
{
    const Ticket ticket = m_next++;
    if (!m_taken) {
        m_taken = true;
        granted();
        return ticket;
    }
    m_waiting.append({ ticket, context, std::move(granted) });
    return ticket;
}

void RecognitionTurns::leave(Ticket ticket)
{
    m_waiting.removeIf([ticket](const Waiter &waiter) { return waiter.ticket == ticket; });
}

void RecognitionTurns::give()
{
    while (!m_waiting.isEmpty()) {
        Waiter next = m_waiting.takeFirst();
        if (!next.context)
            continue;
        // The turn passes straight on: it is never free in between, so nobody can jump the queue.
        next.granted();
        return;
    }
    m_taken = false;
}
