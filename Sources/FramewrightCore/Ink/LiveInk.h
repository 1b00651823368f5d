#pragma once

#include "FramewrightCore/Ink/InkShape.h"

#include <QList>

#include <functional>
#include <optional>

// The marks drawn on the screen during one recording: their identifiers, step numbering, fading, the
// mark held while dragged, the undo history and clearing. Times are seconds on one monotonic clock
// chosen by the caller. A mark fades from fadeStart() for fadeDuration and is then taken out by
// expire(), unless it is kept, held or a redaction box, or the delay is never.
class LiveInk
{
public:
    struct Mark
    {
        qint64 id = 0; // from 1, never reused
        InkShape shape;
        double finishedAt = 0; // when finished or last dropped
        bool kept = false; // a kept mark never fades

        friend bool operator==(const Mark &a, const Mark &b)
        {
            return a.id == b.id && a.shape == b.shape && a.finishedAt == b.finishedAt && a.kept == b.kept;
        }
    };

    // What undo() took back: an added mark removed, or a moved mark put back (the mark at its restored place).
    struct Undone
    {
        enum class Kind { removed, moved };
        Kind kind;
        Mark mark;

        friend bool operator==(const Undone &a, const Undone &b) { return a.kind == b.kind && a.mark == b.mark; }
    };

    static constexpr double fadeDuration = 0.6;

    explicit LiveInk(InkFadeDelay fadeDelay);

    InkFadeDelay fadeDelay() const { return m_fadeDelay; }
    // Applies at once to the marks already on screen.
    void setFadeDelay(InkFadeDelay delay) { m_fadeDelay = delay; }

    // In drawing order, the last on top.
    const QList<Mark> &marks() const { return m_marks; }
    QList<Mark> redactions() const;
    // The number the next step gets: one above the highest placed since the last clear.
    qint64 nextStep() const { return m_stepsPlaced + 1; }

    Mark add(const InkShape &shape, double at, bool kept);

    // When the mark starts to fade; nothing when it never does.
    std::optional<double> fadeStart(const Mark &mark) const;
    // Takes out the marks that have faded away (with their undo steps) and answers them in drawing order.
    QList<Mark> expire(double now);

    // The mark the move tool picks up at the point: ordinary marks first, then markers, then redaction
    // boxes, newest first within each; faded marks are passed over. drawn gives the rectangle a mark's
    // drawing occupies (used for texts and steps).
    std::optional<Mark> mark(const QPointF &at, double now, const std::function<QRectF(const Mark &)> &drawn) const;

    // A held mark does not expire.
    void hold(qint64 id);
    // Releases the mark, moves it by the vector to the top and restarts its fade; a real move can be undone.
    std::optional<Mark> drop(qint64 id, const QPointF &by, double at);

    std::optional<Undone> undo();
    // The first clear takes the drawing and leaves the redaction boxes; the next clear takes those.
    // Either way step numbering starts over.
    QList<Mark> clear();
    // Takes the mark out without touching step numbering.
    std::optional<Mark> remove(qint64 id);

private:
    struct Change
    {
        enum class Kind { added, moved };
        Kind kind;
        qint64 id;
        QPointF by; // for moved
    };

    qsizetype indexOf(qint64 id) const;
    bool hasFadedAway(const Mark &mark, double now) const;
    void forgetChanges(const QList<qint64> &ids);

    InkFadeDelay m_fadeDelay;
    QList<Mark> m_marks;
    qint64 m_lastID = 0;
    qint64 m_stepsPlaced = 0;
    QList<Change> m_changes; // oldest first
    std::optional<qint64> m_held;
};
