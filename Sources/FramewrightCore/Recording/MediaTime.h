#pragma once

#include <QtGlobal>

#include <compare>

// An exact media time: a whole number of ticks over a timescale (ticks per second). Times of different
// timescales compare, add and subtract exactly; nothing goes through floating point.
//
// A time with a timescale of 0 or less is invalid. Arithmetic with an invalid time, or whose exact
// result cannot be held in 64 bits, answers an invalid time; an invalid time is unordered against
// every time.
class MediaTime
{
public:
    constexpr MediaTime() = default; // zero
    constexpr MediaTime(qint64 value, qint64 timescale) : m_value(value), m_timescale(timescale) { }

    static constexpr MediaTime zero() { return {}; }
    static constexpr MediaTime invalid() { return { 0, 0 }; }

    constexpr qint64 value() const { return m_value; }
    constexpr qint64 timescale() const { return m_timescale; }
    constexpr bool isValid() const { return m_timescale > 0; }

    // For display and logging only.
    double seconds() const;

    friend MediaTime operator+(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a, MediaTime b);
    // Equal when both stand for the same instant (1/30 equals 2/60), or both are invalid.
    friend bool operator==(MediaTime a, MediaTime b);
    friend std::partial_ordering operator<=>(MediaTime a, MediaTime b);

private:
    qint64 m_value = 0;
    qint64 m_timescale = 1;
};
