#include "Platform/Keys/PhysicalKeyPresses.h"

#include <cstdint>

namespace {

constexpr std::size_t holdsKept = 16;

// The server's time stamps are 32-bit milliseconds that wrap every 49 days; compare across the wrap.
qint64 since(quint64 earlier, quint64 later)
{
    return qint64(std::int32_t(std::uint32_t(later) - std::uint32_t(earlier)));
}

} // namespace

bool PhysicalKeyPresses::press(quint32 key, quint64 time)
{
    const bool pairedWithRelease = time != 0 && key == m_lastReleasedKey && time == m_lastReleaseTime;
    const bool repeat = m_held.contains(key) || pairedWithRelease;
    m_held.insert(key);
    if (pairedWithRelease && !m_holds.value(key).empty())
        m_holds[key].back().open = true;
    else if (!repeat)
        beginHold(key, time);
    return !repeat;
}

void PhysicalKeyPresses::release(quint32 key, quint64 time)
{
    m_held.remove(key);
    m_lastReleasedKey = key;
    m_lastReleaseTime = time;
    endHold(key, time);
}

void PhysicalKeyPresses::forgetHeldKeys()
{
    m_held.clear();
    m_lastReleasedKey = 0;
    m_lastReleaseTime = 0;
    // A hold whose release went elsewhere ends where it was forgotten: after its latest repeat.
    for (std::deque<Hold> &holds : m_holds) {
        if (!holds.empty() && holds.back().open) {
            holds.back().open = false;
            holds.back().end = 0;
        }
    }
}

void PhysicalKeyPresses::beginHold(quint32 key, quint64 time)
{
    std::deque<Hold> &holds = m_holds[key];
    holds.push_back(Hold { time, 0, true });
    if (holds.size() > holdsKept)
        holds.pop_front();
}

void PhysicalKeyPresses::endHold(quint32 key, quint64 time)
{
    auto found = m_holds.find(key);
    if (found == m_holds.end() || found->empty() || !found->back().open)
        return;
    found->back().open = false;
    found->back().end = time;
}

std::optional<bool> PhysicalKeyPresses::wasFirstPress(quint32 key, quint64 time) const
{
    if (time == 0)
        return std::nullopt;
    const auto found = m_holds.constFind(key);
    if (found == m_holds.cend())
        return std::nullopt;
    // The latest hold that began at or before the press.
    for (auto hold = found->crbegin(); hold != found->crend(); ++hold) {
        if (hold->start == 0 || since(hold->start, time) < 0)
            continue;
        if (hold->start == time)
            return true;
        // A forgotten hold (end 0) covers what came before the next hold began; a closed one its span.
        if (hold->open || hold->end == 0 || since(time, hold->end) >= 0)
            return false;
        return std::nullopt;
    }
    return std::nullopt;
}
