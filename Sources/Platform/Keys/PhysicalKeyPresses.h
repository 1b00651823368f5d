#pragma once

#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <deque>
#include <optional>

// Tells a person's key presses from the presses a held key repeats. The X server repeats a held key
// either as presses with no release between them (detectable auto-repeat) or, where a client has not
// asked for that, as a release and a press carrying the same time stamp. A press is a new one only when
// the key went up before it, at an earlier moment.
class PhysicalKeyPresses
{
public:
    // A press of the key (its hardware code) at the server's time stamp in milliseconds; true when it
    // is a new press, false when the key is being held and repeats. A time stamp of 0 is no time.
    bool press(quint32 key, quint64 time);
    void release(quint32 key, quint64 time);
    // Every key counts as up again: while none of our windows has the keyboard, releases go elsewhere.
    void forgetHeldKeys();

    bool isHeld(quint32 key) const { return m_held.contains(key); }

    // Whether the press of the key at that time stamp, seen earlier, was a new press. A busy program
    // reads its key events late and many at once, so this answers from the key's holds, not from a
    // count of recent events, however long a hold repeated. Empty when no hold of the key covers it.
    std::optional<bool> wasFirstPress(quint32 key, quint64 time) const;

private:
    // From the press that began it to the release that ended it; an open hold has no end yet.
    struct Hold
    {
        quint64 start = 0;
        quint64 end = 0;
        bool open = true;
    };

    void beginHold(quint32 key, quint64 time);
    void endHold(quint32 key, quint64 time);

    QSet<quint32> m_held;
    quint32 m_lastReleasedKey = 0;
    quint64 m_lastReleaseTime = 0;
    // A few holds of each key: enough for the events Qt has yet to deliver.
    QHash<quint32, std::deque<Hold>> m_holds;
};
