#include "Platform/X11/Keys/KeyPresses.h"

#include "Platform/Keys/PhysicalKeyPresses.h"
#include "Platform/X11/QtConnection.h"
#include "Platform/X11/XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <optional>

#include <xcb/xcb.h>
// xkb.h names a field "explicit", a keyword of C++.
#define explicit dont_use_cxx_explicit
#include <xcb/xkb.h>
#undef explicit

namespace KeyPresses {
namespace {

bool askForDetectableRepeat(xcb_connection_t *c)
{
    // Qt has already taken XKB into use on its connection; a server without XKB keeps the old pairs.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return false;
    constexpr uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    XcbReply<xcb_xkb_per_client_flags_reply_t> reply(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    return reply && (reply->supported & flag) && (reply->value & flag);
}

// Sees each key event of Qt's connection once, before Qt turns it into shortcuts and key events.
class Watcher : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit Watcher(QGuiApplication *app) : QObject(app)
    {
        app->installNativeEventFilter(this);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Keys let go while another program has the keyboard never tell us so.
            if (state != Qt::ApplicationActive)
                m_presses.forgetHeldKeys();
        });
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & ~0x80) {
        case XCB_KEY_PRESS: {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            m_presses.press(press->detail, press->time);
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
            m_presses.release(release->detail, release->time);
            break;
        }
        default:
            break;
        }
        return false;
    }

    // Qt delivers the key event after this filter saw its press, and a busy GUI thread reads many
    // presses before it delivers any, so the answer comes from the key's holds.
    std::optional<bool> isFirstPress(quint32 key, quint64 time) const { return m_presses.wasFirstPress(key, time); }

    bool detectable = false;

private:
    PhysicalKeyPresses m_presses;
};

QPointer<Watcher> &watcher()
{
    static QPointer<Watcher> instance;
    return instance;
}

} // namespace

void watch()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    xcb_connection_t *c = QtConnection::connection();
    if (!app || !c || watcher())
        return;
    auto *created = new Watcher(app);
    created->detectable = askForDetectableRepeat(c);
    watcher() = created;
}

bool repeatsAreDetectable()
{
    return watcher() && watcher()->detectable;
}

bool isFirstPress(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    if (watcher() && event.nativeScanCode() != 0) {
        if (const std::optional<bool> first = watcher()->isFirstPress(event.nativeScanCode(), event.timestamp()))
            return *first;
    }
    return !event.isAutoRepeat();
}

} // namespace KeyPresses
