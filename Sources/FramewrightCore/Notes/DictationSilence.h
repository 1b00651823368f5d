#pragma once

#include <optional>

// When dictation stops by itself: after a pause following the last words, after a longer wait when
// no words came at all, and after the longest run. Times are seconds on one monotonic clock.
struct DictationSilence
{
    static constexpr double afterWords = 3;
    static constexpr double beforeWords = 6;
    static constexpr double longest = 120;

    double startedAt = 0;
    std::optional<double> lastHeardAt;

    DictationSilence() = default;
    explicit DictationSilence(double startedAt) : startedAt(startedAt) { }

    // Words arrived; the moment never moves back.
    void heard(double at);
    bool shouldStop(double now) const;

    friend bool operator==(const DictationSilence &a, const DictationSilence &b);
};
