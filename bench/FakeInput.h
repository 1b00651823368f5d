#pragma once

// Keys and the pointer driven through the X server's XTEST extension from this process, so that the
// moment of a press or a release is stamped as it leaves for the server. Starting xdotool for each would
// add its own start, which grows with the machine's load, to the road it begins.

#include "Support/ProgramDriver.h"

#include <QList>
#include <QPoint>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

class FakeInput
{
public:
    FakeInput()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~FakeInput()
    {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    FakeInput(const FakeInput &) = delete;
    FakeInput &operator=(const FakeInput &) = delete;

    // Holds the modifiers, presses the key and lets all go, as one burst; answers the moment the key
    // went down (CLOCK_MONOTONIC ns), or 0 when a key has no code on this keyboard.
    qint64 chord(const QList<xcb_keysym_t> &modifiers, xcb_keysym_t key)
    {
        QList<xcb_keycode_t> held;
        for (const xcb_keysym_t symbol : modifiers) {
            const xcb_keycode_t code = keycode(symbol);
            if (!code)
                return 0;
            held << code;
        }
        const xcb_keycode_t pressed = keycode(key);
        if (!pressed)
            return 0;
        for (const xcb_keycode_t code : held)
            fake(XCB_KEY_PRESS, code);
        xcb_flush(m_connection);
        const qint64 at = ProgramDriver::monotonicNs();
        fake(XCB_KEY_PRESS, pressed);
        xcb_flush(m_connection);
        fake(XCB_KEY_RELEASE, pressed);
        for (qsizetype i = held.size() - 1; i >= 0; --i)
            fake(XCB_KEY_RELEASE, held[i]);
        xcb_flush(m_connection);
        return at;
    }

    void move(QPoint to)
    {
        xcb_test_fake_input(
            m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(to.x()), int16_t(to.y()), 0);
        xcb_flush(m_connection);
    }

    // Presses or lets go of the first button; answers the moment it left for the server.
    qint64 button(bool down)
    {
        const qint64 at = ProgramDriver::monotonicNs();
        fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1);
        xcb_flush(m_connection);
        return at;
    }

    // Waits until the server has dealt with everything sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_keycode_t keycode(xcb_keysym_t symbol) const
    {
        if (!m_symbols)
            return 0;
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    void fake(uint8_t type, uint8_t detail)
    {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
};
