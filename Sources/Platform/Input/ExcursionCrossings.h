#pragma once

#include <QPoint>
#include <QSet>

#include <optional>

// Which crossing events a trip of the pointer made by the program itself causes on our windows: the
// pointer jumps to `away` (over another program's window, to turn the wheel there) and straight
// back. Our window under the pointer is left at `away`, then entered at `back`; to the user nothing
// moved, and the window is told of neither.
class ExcursionCrossings
{
public:
    // A new trip; the crossings of an earlier one are no longer looked for.
    void trip(const QPoint &away, const QPoint &back);
    // No trip is under way any more.
    void clear();

    // Whether a crossing of `window` (entering, or leaving when `leaving`) at the root point `root`
    // belongs to the trip and is to be dropped.
    bool drops(quint32 window, bool leaving, const QPoint &root);

private:
    struct Trip
    {
        QPoint away;
        QPoint back;
    };
    std::optional<Trip> m_trip;
    QSet<quint32> m_left;
};
