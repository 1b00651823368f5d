#include "FramewrightCore/Layout/WindowPickerLayout.h"

#include "FramewrightCore/Geometry/Rects.h"

#include <QSet>

#include <algorithm>

bool operator==(const PickerWindow &a, const PickerWindow &b)
{
    return a.id == b.id && a.processID == b.processID && a.title == b.title && Rects::equal(a.frame, b.frame);
}

bool operator==(const PickerDisplay &a, const PickerDisplay &b)
{
    return a.id == b.id && Rects::equal(a.frame, b.frame);
}

bool operator==(const PickerTarget &a, const PickerTarget &b)
{
    return a.windowID == b.windowID && a.fullScreenDisplay == b.fullScreenDisplay && Rects::equal(a.frame, b.frame);
}

namespace {

using Group = QList<qsizetype>; // indexes into the window list

QRectF grownByOne(const QRectF &rect)
{
    return Rects::insetBy(rect, -1, -1);
}

// Connected sets of untitled windows of one process whose frames touch or overlap within 1 pt.
QList<Group> untitledGroups(const QList<PickerWindow> &windows)
{
    QList<Group> groups;
    for (qsizetype w = 0; w < windows.size(); ++w) {
        const PickerWindow &window = windows.at(w);
        if (!window.title.isEmpty())
            continue;
        Group joined;
        QList<Group> kept;
        for (const Group &group : std::as_const(groups)) {
            const bool sameProcess = windows.at(group.first()).processID == window.processID;
            const bool touches = sameProcess && std::any_of(group.begin(), group.end(), [&](qsizetype member) {
                return Rects::intersects(grownByOne(windows.at(member).frame), window.frame);
            });
            if (touches)
                joined += group;
            else
                kept.append(group);
        }
        joined.append(w);
        kept.append(joined);
        groups = kept;
    }
    return groups;
}

qsizetype ownerOf(const Group &group, const QList<PickerWindow> &windows)
{
    const std::int32_t process = windows.at(group.first()).processID;
    QRectF membersArea = windows.at(group.first()).frame;
    for (const qsizetype member : group)
        membersArea = Rects::united(membersArea, windows.at(member).frame);
    membersArea = grownByOne(membersArea);

    std::optional<qsizetype> best;
    double bestArea = 0;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const PickerWindow &candidate = windows.at(i);
        if (candidate.title.isEmpty() || candidate.processID != process)
            continue;
        const double area = Rects::intersectionArea(candidate.frame, membersArea);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best)
        return *best;

    qsizetype largest = group.first();
    for (const qsizetype member : group) {
        if (Rects::area(windows.at(member).frame) > Rects::area(windows.at(largest).frame))
            largest = member;
    }
    return largest;
}

} // namespace

QHash<std::uint32_t, std::uint32_t> WindowPickerLayout::owners(const QList<PickerWindow> &windows)
{
    QHash<std::uint32_t, std::uint32_t> result;
    for (const Group &group : untitledGroups(windows)) {
        const std::uint32_t owner = windows.at(ownerOf(group, windows)).id;
        for (const qsizetype member : group) {
            if (windows.at(member).id != owner)
                result.insert(windows.at(member).id, owner);
        }
    }
    return result;
}

WindowPickerLayout::WindowPickerLayout(const QList<PickerWindow> &windows, const QList<PickerDisplay> &displays)
    : m_windows(windows)
{
    if (windows.isEmpty())
        return;

    const QHash<std::uint32_t, std::uint32_t> ownerOfWindow = owners(windows);
    QHash<std::uint32_t, QList<qsizetype>> members;
    for (qsizetype i = 0; i < windows.size(); ++i)
        members[ownerOfWindow.value(windows.at(i).id, windows.at(i).id)].append(i);

    QSet<std::uint32_t> placed; // a window number listed twice is placed once
    for (const PickerWindow &window : windows) {
        const auto group = members.constFind(window.id);
        if (group == members.cend() || placed.contains(window.id))
            continue;
        placed.insert(window.id);

        QRectF together = window.frame;
        for (const qsizetype member : *group)
            together = Rects::united(together, windows.at(member).frame);
        const QRectF reach = grownByOne(together);

        PickerTarget target { window.id, std::nullopt, window.frame };
        for (const PickerDisplay &display : displays) {
            if (Rects::contains(reach, display.frame)
                && Rects::intersectionArea(window.frame, display.frame) >= 0.5 * Rects::area(display.frame)) {
                target = PickerTarget { window.id, display.id, display.frame };
                m_fullScreen.append(target);
                break;
            }
        }
        for (const qsizetype member : *group)
            m_targets.insert(windows.at(member).id, target);
    }
}

std::optional<PickerTarget> WindowPickerLayout::target(const QPointF &at) const
{
    for (const PickerWindow &window : m_windows) {
        if (Rects::contains(window.frame, at)) {
            const auto found = m_targets.constFind(window.id);
            if (found == m_targets.cend())
                return std::nullopt;
            return *found;
        }
    }
    for (const PickerTarget &target : m_fullScreen) {
        if (Rects::contains(target.frame, at))
            return target;
    }
    return std::nullopt;
}
