#pragma once

#include <optional>

// Lets at most one progress update through per interval, and every final one, so that a transfer
// reporting hundreds of times a second changes what the views draw only a few times.
class ProgressGate
{
public:
    explicit ProgressGate(double intervalSeconds) : m_interval(intervalSeconds) { }

    // `seconds` on a monotonic clock. Admitting restarts the interval.
    bool admit(double seconds, bool final);

private:
    double m_interval;
    std::optional<double> m_last;
};
