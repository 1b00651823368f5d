/*
 * Keeps the marks in drawing order next to a history of changes that refer to them by id, since
 * positions shift as marks come and go. Adding and dropping a mark append to the history, and
 * undo() takes entries off its end. Marks taken out by expire(), clear() or remove() lose their
 * history entries too. A drag is a hold() followed by a drop(), and expire() passes the held mark
 * over in between.
 */
#include "FramewrightCore/Ink/LiveInk.h"

#include <algorithm>

LiveInk::LiveInk(InkFadeDelay fadeDelay) : m_fadeDelay(fadeDelay)
{ }

QList<LiveInk::Mark> LiveInk::redactions() const
{
    QList<Mark> boxes;
    std::copy_if(m_marks.begin(), m_marks.end(), std::back_inserter(boxes),
        [](const Mark &mark) { return mark.shape.isRedaction(); });
    return boxes;
}

LiveInk::Mark LiveInk::add(const InkShape &shape, double at, bool kept)
{
    ++m_lastID;
    const Mark mark { m_lastID, shape, at, kept };
    m_marks.append(mark);
    m_changes.append(Change { Change::Kind::added, mark.id, {} });
    // The maximum keeps a lower number from setting the count back: with 5 placed, adding a step 3
    // leaves the next at 6.
    if (const auto number = shape.stepNumber())
        m_stepsPlaced = std::max(m_stepsPlaced, *number);
    return mark;
}

std::optional<double> LiveInk::fadeStart(const Mark &mark) const
{
    const auto delay = InkFadeDelays::seconds(m_fadeDelay);
    if (mark.kept || mark.shape.isRedaction() || !delay)
        return std::nullopt;
    return mark.finishedAt + *delay;
}

bool LiveInk::hasFadedAway(const Mark &mark, double now) const
{
    const auto delay = InkFadeDelays::seconds(m_fadeDelay);
    if (mark.kept || mark.shape.isRedaction() || !delay)
        return false;
    // A mark finished at 10 with a delay of 3 starts to fade at 13 and is gone once now reaches
    // 13.6.
    return mark.finishedAt + *delay + fadeDuration <= now;
}

QList<LiveInk::Mark> LiveInk::expire(double now)
{
    QList<Mark> expired, staying;
    for (const Mark &mark : std::as_const(m_marks)) {
        // When nothing is held, the empty optional differs from every id and protects no mark.
        if (mark.id != m_held && hasFadedAway(mark, now))
            expired.append(mark);
        else
            staying.append(mark);
    }
    if (expired.isEmpty())
        return {};
    m_marks = staying;
    QList<qint64> ids;
    for (const Mark &mark : std::as_const(expired))
        ids.append(mark.id);
    forgetChanges(ids);
    return expired;
}

std::optional<LiveInk::Mark> LiveInk::mark(
    const QPointF &at, double now, const std::function<QRectF(const Mark &)> &drawn) const
{
    // Ranks the marks for the passes below. Boxes come last, so a drawing on top of or beneath one
    // is still picked first.
    const auto layer = [](const Mark &mark) { return mark.shape.isRedaction() ? 2 : mark.shape.isMarker() ? 1 : 0; };
    for (int wanted = 0; wanted < 3; ++wanted) {
        for (auto it = m_marks.crbegin(); it != m_marks.crend(); ++it) {
            if (layer(*it) != wanted || hasFadedAway(*it, now))
                continue;
            // drawn is called before the kind is looked at, so it must accept any mark, not just
            // texts and steps.
            if (it->shape.isHit(at, drawn(*it)))
                return *it;
        }
    }
    return std::nullopt;
}

void LiveInk::hold(qint64 id)
{
    m_held = id;
}

std::optional<LiveInk::Mark> LiveInk::drop(qint64 id, const QPointF &by, double at)
{
    // Released before the lookup, so the hold ends even when the mark is no longer there.
    if (m_held == id)
        m_held.reset();
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    Mark mark = m_marks.takeAt(index);
    mark.shape = mark.shape.moved(by);
    mark.finishedAt = at;
    m_marks.append(mark);
    // A drop without movement still raises the mark and restarts its fade, but adds no step to
    // undo.
    if (by.x() != 0 || by.y() != 0)
        m_changes.append(Change { Change::Kind::moved, id, by });
    return mark;
}

std::optional<LiveInk::Undone> LiveInk::undo()
{
    while (!m_changes.isEmpty()) {
        const Change change = m_changes.takeLast();
        const qsizetype index = indexOf(change.id);
        // An entry whose mark is gone is used up and the next older one tried, so one call still
        // takes something back if it can.
        if (index < 0)
            continue;
        Mark mark = m_marks.takeAt(index);
        if (change.kind == Change::Kind::moved) {
            // The shape goes back by the opposite vector, but the mark stays on top and keeps the
            // finishing time of its drop.
            mark.shape = mark.shape.moved(-change.by);
            m_marks.append(mark);
            return Undone { Undone::Kind::moved, mark };
        }
        // Only the highest step gives its number back: after 1, 2 and 3, undoing 3 makes the next
        // step 3 again. Other kinds have no number and never match.
        if (mark.shape.stepNumber() == m_stepsPlaced)
            --m_stepsPlaced;
        return Undone { Undone::Kind::removed, mark };
    }
    return std::nullopt;
}

QList<LiveInk::Mark> LiveInk::clear()
{
    const bool anyDrawing
        = std::any_of(m_marks.begin(), m_marks.end(), [](const Mark &mark) { return !mark.shape.isRedaction(); });
    QList<Mark> cleared, staying;
    QList<qint64> ids;
    for (const Mark &mark : std::as_const(m_marks)) {
        // With boxes alone on screen anyDrawing is false and everything goes.
        if (!anyDrawing || !mark.shape.isRedaction()) {
            cleared.append(mark);
            ids.append(mark.id);
        } else {
            staying.append(mark);
        }
    }
    m_marks = staying;
    forgetChanges(ids);
    // A held box that stays on screen stays held.
    if (m_held && ids.contains(*m_held))
        m_held.reset();
    m_stepsPlaced = 0;
    return cleared;
}

std::optional<LiveInk::Mark> LiveInk::remove(qint64 id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    if (m_held == id)
        m_held.reset();
    forgetChanges({ id });
    return m_marks.takeAt(index);
}

qsizetype LiveInk::indexOf(qint64 id) const
{
    for (qsizetype i = 0; i < m_marks.size(); ++i) {
        if (m_marks.at(i).id == id)
            return i;
    }
    return -1;
}

void LiveInk::forgetChanges(const QList<qint64> &ids)
{
    // One mark can have an added entry and several moves; all of them go.
    m_changes.removeIf([&](const Change &change) { return ids.contains(change.id); });
}
