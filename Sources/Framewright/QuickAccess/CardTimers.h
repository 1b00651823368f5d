#pragma once

#include <QHash>
#include <QUuid>

#include <functional>

class NoticeClock;

// One waiting call per card on a clock: a card's new wait replaces its old one, and the waits that
// are left are cancelled when the timers go. GUI thread only.
class CardTimers
{
public:
    explicit CardTimers(NoticeClock &clock) : m_clock(clock) { }
    ~CardTimers();
    CardTimers(const CardTimers &) = delete;
    CardTimers &operator=(const CardTimers &) = delete;

    // Runs `work` after `seconds` unless cancelled; the card's wait is over before `work` runs.
    void start(const QUuid &card, double seconds, std::function<void()> work);
    void cancel(const QUuid &card);
    bool has(const QUuid &card) const { return m_tokens.contains(card); }

private:
    NoticeClock &m_clock;
    QHash<QUuid, quint64> m_tokens;
};
