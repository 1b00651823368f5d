#pragma once

#include "Framewright/Design/NoticeClock.h"

#include <functional>
#include <map>

// A clock that moves only when the test says so.
class ManualClock : public NoticeClock
{
public:
    quint64 callAfter(double seconds, std::function<void()> work) override
    {
        const quint64 token = ++m_next;
        m_pending[token] = { m_now + seconds, std::move(work) };
        return token;
    }
    void cancel(quint64 token) override { m_pending.erase(token); }

    // Runs everything due until now + seconds, in time order.
    void advance(double seconds)
    {
        const double target = m_now + seconds;
        for (;;) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->second.due <= target + 1e-9 && (next == m_pending.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_pending.end())
                break;
            m_now = next->second.due;
            auto work = std::move(next->second.work);
            m_pending.erase(next);
            work();
        }
        m_now = target;
    }
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Call
    {
        double due;
        std::function<void()> work;
    };
    std::map<quint64, Call> m_pending;
    quint64 m_next = 0;
    double m_now = 0;
};
