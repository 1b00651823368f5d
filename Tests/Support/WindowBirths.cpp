#include "Support/WindowBirths.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window already gone answers with an error, which reads as no name.
QString nameOf(xcb_connection_t *connection, xcb_window_t window, const std::array<xcb_atom_t, 2> &properties)
{
    for (const xcb_atom_t property : properties) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                xcb_get_property_value_length(reply.get()));
    }
    return QString();
}

} // namespace

WindowBirths::WindowBirths()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
    if (error) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_thread = std::thread([this] { watch(); });
}

WindowBirths::~WindowBirths()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool WindowBirths::seen(const QRegularExpression &name) const
{
    const std::lock_guard lock(m_lock);
    for (const QString &named : m_names) {
        if (name.match(named).hasMatch())
            return true;
    }
    return false;
}

void WindowBirths::watch()
{
    const std::array<xcb_atom_t, 2> nameAtoms { atom(m_connection, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME) };
    const auto remember = [this](const QString &name) {
        if (name.isEmpty())
            return;
        const std::lock_guard lock(m_lock);
        if (!m_names.contains(name))
            m_names.append(name);
    };
    pollfd connection { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
    while (!m_stopping) {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(m_connection)) {
            const Reply<xcb_generic_event_t> event(raw);
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                // Its name may be set before the watch on its changes begins: read it once after.
                const xcb_window_t window = reinterpret_cast<const xcb_create_notify_event_t *>(raw)->window;
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
                remember(nameOf(m_connection, window, nameAtoms));
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto *changed = reinterpret_cast<const xcb_property_notify_event_t *>(raw);
                if (changed->atom == nameAtoms[0] || changed->atom == nameAtoms[1])
                    remember(nameOf(m_connection, changed->window, nameAtoms));
                break;
            }
            default:
                break;
            }
        }
        if (xcb_connection_has_error(m_connection))
            return;
        // Short, so that the end of the watch is never far off.
        ::poll(&connection, 1, 20);
    }
}
