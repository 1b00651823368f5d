#pragma once

#include <QtGlobal>

#include <optional>

// Background work asked for again and again (a search per pointer rest, a trim per drag step), run one
// piece at a time: a request while one runs is not started but remembered, and exactly one more run
// follows when the running one ends, for whatever is wanted by then. Each run carries the generation it
// started in; invalidate() makes every run started before it count for nothing.
class SerialRequests
{
public:
    // What to do with the answer of a run that ended.
    enum class Outcome {
        apply, // current: use it
        again, // requests came while it ran: start one more run (the answer may still serve as a hint)
        drop, // invalidated while it ran, and nothing asked since: forget it
    };

    // Asks for a run: the ticket of a run to start now, or nothing when one is running (it is then
    // followed by one more).
    std::optional<quint64> ask();
    // The run with this ticket ended.
    Outcome finish(quint64 ticket);
    // Answers of runs started so far are out of date; a run already asked to follow stays asked.
    void invalidate() { ++m_generation; }

    bool running() const { return m_running; }
    bool followUpAsked() const { return m_again; }
    bool isCurrent(quint64 ticket) const { return ticket == m_generation; }

private:
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_again = false;
};
