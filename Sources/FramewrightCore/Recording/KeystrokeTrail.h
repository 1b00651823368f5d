#pragma once

#include "FramewrightCore/Recording/KeyStroke.h"

#include <QStringList>

#include <optional>

// What the keystroke overlay shows: the caps of the last press, or one growing cap of plain typing.
// A pause longer than `pause` starts a fresh trail. Times are seconds on one clock of the caller's.
class KeystrokeTrail
{
public:
    static constexpr double pause = 1.2;
    // The longest typed cap, in characters as the reader sees them.
    static constexpr int typedLength = 24;

    QStringList caps() const { return m_caps; }

    void add(const KeyStroke &stroke, double time);
    // Empties a trail whose last key lies more than `pause` back; answers whether it did.
    bool expire(double now);

    friend bool operator==(const KeystrokeTrail &, const KeystrokeTrail &) = default;

private:
    void type(const QString &characters);

    QStringList m_caps;
    std::optional<double> m_lastTime;
    bool m_typing = false;
};
