#include "Framewright/Capture/CoveringWindows.h"

namespace CoveringWindows {

std::optional<Raise> raise(const QList<WindowInfo> &frontToBack, quint32 window, const QSet<quint32> &ignored)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < frontToBack.size(); ++i) {
        if (frontToBack.at(i).id == window) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return std::nullopt;
    const WindowInfo &target = frontToBack.at(index);
    Raise result;
    result.window = window;
    std::optional<quint32> below;
    // Nearest first, so that the first of its layer met is the one right in front of it.
    for (qsizetype i = index - 1; i >= 0; --i) {
        const WindowInfo &other = frontToBack.at(i);
        if (ignored.contains(other.id))
            continue;
        if (!below && other.layer == target.layer)
            below = other.id;
        const QRect covered = other.frame & target.frame;
        if (!covered.isEmpty())
            result.covered.append(covered);
    }
    if (!below || result.covered.isEmpty())
        return std::nullopt;
    result.below = *below;
    return result;
}

} // namespace CoveringWindows
