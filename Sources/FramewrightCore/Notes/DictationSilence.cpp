#include "FramewrightCore/Notes/DictationSilence.h"

#include <algorithm>

void DictationSilence::heard(double at)
{
    lastHeardAt = lastHeardAt ? std::max(*lastHeardAt, at) : at;
}

bool DictationSilence::shouldStop(double now) const
{
    if (now - startedAt >= longest)
        return true;
    if (lastHeardAt)
        return now - *lastHeardAt >= afterWords;
    return now - startedAt >= beforeWords;
}

bool operator==(const DictationSilence &a, const DictationSilence &b)
{
    if (a.startedAt != b.startedAt || a.lastHeardAt.has_value() != b.lastHeardAt.has_value())
        return false;
    return !a.lastHeardAt || *a.lastHeardAt == *b.lastHeardAt;
}
