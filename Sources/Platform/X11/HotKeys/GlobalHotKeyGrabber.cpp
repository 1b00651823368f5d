#include "Platform/X11/HotKeys/GlobalHotKeyGrabber.h"

#include "Platform/X11/XcbConnection.h"

#include <QList>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

constexpr uint8_t badAccess = 10;
constexpr quint32 numLockKeysym = 0xff7f;
constexpr quint32 superLeftKeysym = 0xffeb;
constexpr quint32 superRightKeysym = 0xffec;
constexpr quint32 altLeftKeysym = 0xffe9;
constexpr quint32 altRightKeysym = 0xffea;
constexpr quint32 metaLeftKeysym = 0xffe7;

quint32 grabKey(xcb_keycode_t code, quint16 state)
{
    return quint32(code) << 16 | state;
}

} // namespace

struct GlobalHotKeyGrabber::Connection
{
    std::shared_ptr<XcbConnection> connection;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t *symbols = nullptr;
    quint16 numLockMask = XCB_MOD_MASK_2;
    quint16 altMask = XCB_MOD_MASK_1;
    quint16 superMask = XCB_MOD_MASK_4;

    ~Connection()
    {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    QList<xcb_keycode_t> keycodes(quint32 keysym) const
    {
        QList<xcb_keycode_t> codes;
        XcbReply<xcb_keycode_t> list(xcb_key_symbols_get_keycode(symbols, keysym));
        if (list) {
            for (const xcb_keycode_t *code = list.get(); *code != XCB_NO_SYMBOL; ++code) {
                if (!codes.contains(*code))
                    codes.append(*code);
            }
        }
        return codes;
    }

    // Which of the eight modifiers carries Num Lock, Alt and Super on this keymap; the usual
    // assignment stays for any that the map does not show.
    void readModifierMapping()
    {
        XcbReply<xcb_get_modifier_mapping_reply_t> reply(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (!reply)
            return;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        auto maskOf = [&](std::initializer_list<quint32> keysyms) -> quint16 {
            for (quint32 keysym : keysyms) {
                const QList<xcb_keycode_t> wanted = keycodes(keysym);
                // Shift, Lock and Control (indices 0..2) never stand in for these.
                for (int modifier = 3; modifier < 8; ++modifier) {
                    for (int i = 0; i < perModifier; ++i) {
                        const xcb_keycode_t code = codes[modifier * perModifier + i];
                        if (code != 0 && wanted.contains(code))
                            return quint16(1u << modifier);
                    }
                }
            }
            return 0;
        };
        if (const quint16 mask = maskOf({ numLockKeysym }))
            numLockMask = mask;
        if (const quint16 mask = maskOf({ altLeftKeysym, altRightKeysym, metaLeftKeysym }))
            altMask = mask;
        if (const quint16 mask = maskOf({ superLeftKeysym, superRightKeysym }))
            superMask = mask;
    }

    quint16 stateFor(Modifiers modifiers) const
    {
        quint16 state = 0;
        if (modifiers & Modifier::shift)
            state |= XCB_MOD_MASK_SHIFT;
        if (modifiers & Modifier::ctrl)
            state |= XCB_MOD_MASK_CONTROL;
        if (modifiers & Modifier::alt)
            state |= altMask;
        if (modifiers & Modifier::super)
            state |= superMask;
        return state;
    }

    // A key event's state reduced to the modifiers a grab names: locks and pointer buttons dropped.
    quint16 cleanState(quint16 state) const
    {
        constexpr quint16 keyboardModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL
            | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
        return state & keyboardModifiers & ~quint16(XCB_MOD_MASK_LOCK) & ~numLockMask;
    }
};

GlobalHotKeyGrabber::GlobalHotKeyGrabber(QObject *parent) : QObject(parent)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto x = std::make_unique<Connection>();
    // A connection of our own: the grabs must belong to no other part of the program.
    x->connection = XcbConnection::open();
    if (!x->connection)
        return;
    x->c = x->connection->get();
    x->root = x->connection->root();
    x->symbols = xcb_key_symbols_alloc(x->c);
    if (!x->symbols)
        return;
    x->readModifierMapping();
    m_x = std::move(x);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x->c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHotKeyGrabber::readEvents);
}

GlobalHotKeyGrabber::~GlobalHotKeyGrabber()
{
    // Disconnecting releases every grab of the connection.
    delete m_notifier;
    m_notifier = nullptr;
}

bool GlobalHotKeyGrabber::isConnected() const
{
    return m_x != nullptr;
}

GlobalHotKeyGrabber::Grab GlobalHotKeyGrabber::grab(int id, quint32 keysym, Modifiers modifiers)
{
    if (!m_x)
        return Grab::impossible;
    const QList<xcb_keycode_t> codes = m_x->keycodes(keysym);
    if (codes.isEmpty())
        return Grab::impossible;
    const quint16 base = m_x->stateFor(modifiers);
    const quint16 numLock = m_x->numLockMask;
    const quint16 variants[] = { base, quint16(base | XCB_MOD_MASK_LOCK), quint16(base | numLock),
        quint16(base | XCB_MOD_MASK_LOCK | numLock) };

    struct Attempt
    {
        xcb_keycode_t code;
        quint16 state;
        xcb_void_cookie_t cookie;
    };
    QList<Attempt> attempts;
    for (xcb_keycode_t code : codes) {
        for (quint16 state : variants) {
            if (m_grabs.contains(grabKey(code, state)))
                continue; // already ours under an earlier combination that maps to the same key
            attempts.append({ code, state,
                xcb_grab_key_checked(m_x->c, 1, m_x->root, state, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC) });
        }
    }
    bool taken = false;
    bool failed = false;
    QList<Attempt> succeeded;
    for (const Attempt &attempt : attempts) {
        if (xcb_generic_error_t *error = xcb_request_check(m_x->c, attempt.cookie)) {
            (error->error_code == badAccess ? taken : failed) = true;
            std::free(error);
        } else {
            succeeded.append(attempt);
        }
    }
    scheduleRead(); // replies may have pulled events into the connection's queue
    if (taken || failed || succeeded.isEmpty()) {
        for (const Attempt &attempt : succeeded)
            xcb_ungrab_key(m_x->c, attempt.code, m_x->root, attempt.state);
        xcb_flush(m_x->c);
        if (taken)
            return Grab::taken;
        return Grab::impossible;
    }
    for (const Attempt &attempt : succeeded)
        m_grabs.insert(grabKey(attempt.code, attempt.state), id);
    ++m_heldCombinations;
    return Grab::held;
}

void GlobalHotKeyGrabber::releaseAll()
{
    if (!m_x)
        return;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it)
        xcb_ungrab_key(m_x->c, xcb_keycode_t(it.key() >> 16), m_x->root, quint16(it.key() & 0xffff));
    xcb_flush(m_x->c);
    m_grabs.clear();
    m_heldCombinations = 0;
}

void GlobalHotKeyGrabber::scheduleRead()
{
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &GlobalHotKeyGrabber::readEvents, Qt::QueuedConnection);
}

void GlobalHotKeyGrabber::readEvents()
{
    m_readScheduled = false;
    if (!m_x)
        return;
    QList<int> presses;
    bool mappingChanged = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_x->c)) {
        switch (event->response_type & ~0x80) {
        case XCB_KEY_PRESS: {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // Auto-repeat of a held key arrives as a release and a press with the same time stamp.
            const bool repeat = press->detail == m_lastReleaseKey && press->time == m_lastReleaseTime;
            const auto found = m_grabs.constFind(grabKey(press->detail, m_x->cleanState(press->state)));
            if (!repeat && found != m_grabs.cend())
                presses.append(found.value());
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
            m_lastReleaseKey = release->detail;
            m_lastReleaseTime = release->time;
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            auto *mapping = reinterpret_cast<xcb_mapping_notify_event_t *>(event);
            if (mapping->request != XCB_MAPPING_POINTER) {
                xcb_refresh_keyboard_mapping(m_x->symbols, mapping);
                mappingChanged = true;
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_x->c)) {
        // The server went away: the descriptor would read as ready forever.
        m_notifier->setEnabled(false);
        m_grabs.clear();
        m_heldCombinations = 0;
        return;
    }
    if (mappingChanged)
        m_x->readModifierMapping();
    // Signals go out after the queue is drained: a receiver may grab again, which reads from it too.
    for (int id : presses)
        Q_EMIT pressed(id);
    if (mappingChanged)
        Q_EMIT keyboardMappingChanged();
}
