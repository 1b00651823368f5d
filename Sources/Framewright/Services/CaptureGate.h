#pragma once

#include <memory>

// Whether a capture holds the screen. Every holder takes a session; the gate is busy while any
// session lives, and a session ends when it is destroyed, so every way out of a flow (delivery,
// failure, cancel, a callback that is dropped unrun) opens the gate again. GUI thread only.
class CaptureGate
{
public:
    class Session
    {
    public:
        Session() = default;
        Session(Session &&other) noexcept;
        Session &operator=(Session &&other) noexcept;
        Session(const Session &) = delete;
        Session &operator=(const Session &) = delete;
        ~Session();

        // Ends the session early; later calls do nothing.
        void end();
        bool active() const { return !m_holders.expired(); }

    private:
        friend class CaptureGate;
        explicit Session(const std::shared_ptr<int> &holders);

        std::weak_ptr<int> m_holders;
    };

    bool busy() const { return *m_holders > 0; }

    Session begin();
    // A session that callbacks can share (callbacks are copied); it ends with the last copy.
    std::shared_ptr<Session> beginShared();

private:
    // Held weakly by the sessions, so a session that outlives the gate ends without touching it.
    std::shared_ptr<int> m_holders = std::make_shared<int>(0);
};
