#pragma once

#include "FramewrightCore/Concurrency/PreparedValue.h"

#include <QGuiApplication>

#include <functional>
#include <utility>

// A drag whose payload (the files it carries) is made elsewhere: asked for when the button goes down,
// used once the pointer has moved far enough. By then it is nearly always there and the drag starts at
// once; when it comes later the drag starts then, as long as the left button is still held. A payload
// that comes after the button went up starts nothing: a drag started then would hang on the pointer
// until the next click. GUI thread only; the payload's answer must come on it.
template<typename T> class PendingDrag
{
public:
    using Prepare = typename PreparedValue<T>::Prepare;
    using Start = std::function<void(T)>;
    using Abandon = std::function<void()>;

    // At the press: whatever an earlier press asked for, and any drag waiting on it, is forgotten.
    void prepare(const Prepare &make)
    {
        reset();
        m_payload.start(make);
    }
    // Asks for the payload unless the press already did.
    void prepareOnce(const Prepare &make)
    {
        if (!m_payload.started())
            m_payload.start(make);
    }
    bool prepared() const { return m_payload.started(); }
    // A drag has begun and waits for its payload.
    bool waiting() const { return m_waiting; }

    // The pointer has moved far enough: start runs with the payload as soon as it is there and the
    // button is still held, else abandon runs. Either way the payload is used up.
    void begin(Start start, Abandon abandon)
    {
        m_waiting = true;
        m_abandon = std::move(abandon);
        m_payload.whenReady([this, start = std::move(start)](T payload) {
            if (!m_waiting)
                return;
            if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
                release();
                return;
            }
            m_waiting = false;
            m_abandon = nullptr;
            m_payload.reset();
            start(std::move(payload));
        });
    }

    // The button went up: a drag still waiting for its payload is abandoned.
    void release()
    {
        if (!m_waiting)
            return;
        m_waiting = false;
        m_payload.reset();
        if (Abandon abandon = std::exchange(m_abandon, nullptr))
            abandon();
    }

    // Forgets the payload and any waiting drag without a word.
    void reset()
    {
        m_waiting = false;
        m_abandon = nullptr;
        m_payload.reset();
    }

private:
    PreparedValue<T> m_payload;
    bool m_waiting = false;
    Abandon m_abandon;
};
