#include "Platform/Keys/PhysicalKeyPresses.h"

bool PhysicalKeyPresses::press(quint32 key, quint64 time)
{
    const bool pairedWithRelease = time != 0 && key == m_lastReleasedKey && time == m_lastReleaseTime;
    const bool repeat = m_held.contains(key) || pairedWithRelease;
    m_held.insert(key);
    return !repeat;
}

void PhysicalKeyPresses::release(quint32 key, quint64 time)
{
    m_held.remove(key);
    m_lastReleasedKey = key;
    m_lastReleaseTime = time;
}

void PhysicalKeyPresses::forgetHeldKeys()
{
    m_held.clear();
    m_lastReleasedKey = 0;
    m_lastReleaseTime = 0;
}
