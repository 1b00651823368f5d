#pragma once

#include <QException>

#include <functional>

// Thrown when the task that stitches or composes a scrolling capture was cancelled. It is not a
// ScrollMatcherError: callers tell the two apart and pass this one on unchanged.
class ScrollCancelled : public QException
{
public:
    const char *what() const noexcept override { return "scrolling capture task cancelled"; }
    void raise() const override { throw *this; }
    ScrollCancelled *clone() const override { return new ScrollCancelled(*this); }
};

// How the pixel code of a scrolling capture asks whether its task was cancelled. The work checks at
// fixed points; a default-made value is never cancelled. The question may be asked from any thread
// the work runs on, so the callable must be safe to call there (QPromise::isCanceled, an atomic flag).
class ScrollCancellation
{
public:
    ScrollCancellation() = default;
    explicit ScrollCancellation(std::function<bool()> isCancelled) : m_isCancelled(std::move(isCancelled)) { }

    bool isCancelled() const { return m_isCancelled && m_isCancelled(); }

    // Throws ScrollCancelled when the task was cancelled.
    void check() const
    {
        if (isCancelled())
            throw ScrollCancelled();
    }

private:
    std::function<bool()> m_isCancelled;
};
