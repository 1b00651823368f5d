#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A value asked for ahead of its use and made elsewhere (the files a drag carries are made by the
// library's writer when the button goes down, so that the drag itself need not wait on the disk).
// The answer is kept until it is used; an answer to an earlier start, or one that comes after the
// holder is gone or reset, is dropped. Its answer must come on the thread that uses it.
template<typename T> class PreparedValue
{
public:
    using Answer = std::function<void(T)>;
    using Prepare = std::function<void(Answer)>;

    // Asks prepare afresh; whoever waited on an earlier start is forgotten.
    void start(const Prepare &prepare)
    {
        auto state = std::make_shared<State>();
        m_state = state;
        if (!prepare) {
            state->value = T {};
            return;
        }
        prepare([weak = std::weak_ptr<State>(state)](T value) {
            const std::shared_ptr<State> answered = weak.lock();
            if (!answered || answered->value)
                return;
            if (!answered->waiting) {
                answered->value = std::move(value);
                return;
            }
            // The use runs once; the value stays for whoever asks again before the next start.
            Answer use = std::exchange(answered->waiting, nullptr);
            answered->value = value;
            use(std::move(value));
        });
    }

    bool started() const { return m_state != nullptr; }
    bool ready() const { return m_state && m_state->value.has_value(); }

    // Runs use with the value at once when it is there, else when it comes; a later call replaces an
    // earlier wait. Answers false, and runs nothing, when nothing was started.
    bool whenReady(Answer use)
    {
        if (!m_state)
            return false;
        if (m_state->value) {
            use(*m_state->value);
            return true;
        }
        m_state->waiting = std::move(use);
        return true;
    }

    // Forgets the value and any wait: an answer still to come is dropped.
    void reset() { m_state.reset(); }

private:
    struct State
    {
        std::optional<T> value;
        Answer waiting;
    };
    std::shared_ptr<State> m_state;
};
