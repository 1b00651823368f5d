/*
 * Translates between the program's keys and X's key codes, keysyms and modifier bits, and finds
 * out which combinations are already taken. baseKeysym reads the keymap over Qt's connection,
 * while grabbedCombinations opens and closes a connection for each probe run and returns the held
 * candidates in their given order. No state is kept between calls.
 */
#include "Platform/X11/Keys/X11Keyboard.h"

#include "Platform/X11/QtConnection.h"

#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace X11Keyboard {
namespace {

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbolsPtr = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

constexpr uint8_t badAccess = 10;

} // namespace

// Ctrl+Shift gives 0x0004 | 0x0001 = 0x0005. Caps Lock and Num Lock are never in the mask, and an
// X grab matches modifiers exactly, so a grab with this mask alone does not fire while either lock
// is on.
quint16 modifierMask(Modifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Modifier::shift)
        mask |= shiftMask;
    if (modifiers & Modifier::ctrl)
        mask |= controlMask;
    if (modifiers & Modifier::alt)
        mask |= mod1Mask;
    if (modifiers & Modifier::super)
        mask |= mod4Mask;
    return mask;
}

std::optional<quint32> baseKeysym(quint32 x11KeyCode)
{
    xcb_connection_t *c = QtConnection::connection();
    // X key codes fit in one byte. Without the check the cast below would wrap: 280 would be
    // answered as key code 24.
    if (!c || x11KeyCode > 255)
        return std::nullopt;
    KeySymbolsPtr symbols(xcb_key_symbols_alloc(c));
    if (!symbols)
        return std::nullopt;
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols.get(), xcb_keycode_t(x11KeyCode), 0);
    if (keysym == XCB_NO_SYMBOL)
        return std::nullopt;
    return keysym;
}

QList<Combination> grabbedCombinations(const QList<Combination> &candidates)
{
    QList<Combination> held;
    if (candidates.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return held;
    // A connection of its own: probing on the application's connection would replace, and then
    // release, the application's own hot-key grabs.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t *c = connection.get();
    if (xcb_connection_has_error(c))
        return held;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (screens.rem == 0)
        return held;
    const xcb_window_t root = screens.data->root;
    KeySymbolsPtr symbols(xcb_key_symbols_alloc(c));
    if (!symbols)
        return held;
    for (const Combination &combination : candidates) {
        // One keysym can sit on several key codes. The list is allocated with malloc, ends with a
        // zero entry, and is null when no key types the keysym.
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
            xcb_key_symbols_get_keycode(symbols.get(), combination.keysym), &std::free);
        if (!codes)
            continue;
        bool isHeld = false;
        for (const xcb_keycode_t *code = codes.get(); *code != XCB_NO_SYMBOL && !isHeld; ++code) {
            const auto cookie = xcb_grab_key_checked(
                c, 1, root, combination.modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
                // One held key code is enough to report the combination; an error of another kind
                // does not count as held.
                isHeld = error->error_code == badAccess;
                std::free(error);
            } else {
                xcb_ungrab_key(c, *code, root, combination.modifiers);
            }
        }
        if (isHeld)
            held.append(combination);
    }
    return held;
}

} // namespace X11Keyboard
