/*
 * Checks against a running X server that combinations grabbed by another client are reported as
 * held, and that a key code leads back to its plain keysym. The grabs come from separate xcb
 * connections within the same process, since the server refuses a grab only when a different
 * client holds it. The order matters in the first test: the candidates must be found free before
 * the rival client takes two of them.
 */
#include "Platform/Keys/KeySymbols.h"
#include "Platform/X11/Keys/X11Keyboard.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr quint32 printKeysym = 0xff61;

// Another X client that holds key grabs on the root window.
class GrabbingClient
{
public:
    GrabbingClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    // Closing the connection makes the server drop this client's grabs, so no ungrab is needed.
    ~GrabbingClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    // Returns true only if the server accepted the grab. The checked request brings a refusal,
    // such as for a combination another client holds, back here instead of into the event queue.
    bool grab(quint32 keysym, quint16 modifiers)
    {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
            xcb_key_symbols_get_keycode(m_symbols, keysym), &std::free);
        // The list ends with XCB_NO_SYMBOL, so that value in first place means no key carries the
        // keysym.
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
            return false;
        const auto cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, modifiers, codes.get()[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
};

} // namespace

class X11KeyboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheGrabsOfOtherClients()
    {
        const QList<X11Keyboard::Combination> candidates {
            { printKeysym, X11Keyboard::shiftMask },
            { printKeysym, X11Keyboard::mod4Mask },
            { printKeysym, X11Keyboard::controlMask },
            { printKeysym, X11Keyboard::controlMask | X11Keyboard::shiftMask },
        };
        // None of these is bound by the test desktop's window manager (it binds Print and Alt+Print).
        QVERIFY(X11Keyboard::grabbedCombinations(candidates).isEmpty());

        GrabbingClient desktop;
        QVERIFY(desktop.grab(printKeysym, X11Keyboard::shiftMask));
        QVERIFY(desktop.grab(printKeysym, X11Keyboard::controlMask | X11Keyboard::shiftMask));
        const auto held = X11Keyboard::grabbedCombinations(candidates);
        // Shift and Control+Shift were taken, so Super and Control alone must not be listed.
        QCOMPARE(held.size(), 2);
        QVERIFY(held.contains(X11Keyboard::Combination { printKeysym, X11Keyboard::shiftMask }));
        QVERIFY(held.contains(
            X11Keyboard::Combination { printKeysym, quint16(X11Keyboard::controlMask | X11Keyboard::shiftMask) }));

        // Probing takes nothing away: the free combinations are still free for anyone.
        GrabbingClient other;
        QVERIFY(other.grab(printKeysym, X11Keyboard::mod4Mask));
    }

    void readsTheKeysOwnKeysym()
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'a');
        QVERIFY(codes);
        const quint32 keycode = codes[0];
        std::free(codes);
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
        // Latin-1 keysyms equal their character codes, so 'a' serves as keysym both for the lookup
        // and for the expected answer.
        QCOMPARE(X11Keyboard::baseKeysym(keycode), std::optional<quint32>('a'));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // baseKeysym asks the application's own X connection
    X11KeyboardTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11keyboard.moc"
