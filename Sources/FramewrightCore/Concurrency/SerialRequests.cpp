/*
 * Two flags and a generation counter merge overlapping requests; each ticket handed out by ask
 * needs its finish, or later asks start nothing.
 */
#include "FramewrightCore/Concurrency/SerialRequests.h"

std::optional<quint64> SerialRequests::ask()
{
    if (m_running) {
        m_again = true;
        return std::nullopt;
    }
    m_running = true;
    return m_generation;
}

SerialRequests::Outcome SerialRequests::finish(quint64 ticket)
{
    m_running = false;
    if (m_again) {
        m_again = false;
        return Outcome::again;
    }
    return ticket == m_generation ? Outcome::apply : Outcome::drop;
}
