/*
 * Opens and owns an XCB connection and answers lookups on it. What came with the connection setup
 * (screens, visuals, pixel formats, byte order) is read from memory, while atoms, selection owners
 * and properties need a reply from the server. Atom lookups go to the cache first and store only
 * successful replies. Properties are read in two steps: request() sends, then cardinals() or
 * bytes() waits for that cookie and copies the value out.
 */
#include "Platform/X11/XcbConnection.h"

#include <cstdlib>
#include <cstring>

std::shared_ptr<XcbConnection> XcbConnection::open(const QByteArray &displayName)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (!c)
        return nullptr;
    // xcb_connect reports failure through a connection in an error state, which must still be
    // disconnected to free it.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot be used. From here the pointer owns `c`,
    // and returning null below disconnects it through the destructor.
    std::shared_ptr<XcbConnection> connection(new XcbConnection(c, screenNumber));
    if (!connection->m_screen)
        return nullptr;
    return connection;
}

XcbConnection::XcbConnection(xcb_connection_t *connection, int screenNumber)
    : m_connection(connection), m_screenNumber(screenNumber)
{
    // Walks to the screen the display name chose: ":0.1" gives screenNumber 1, found on the second
    // pass. With no such screen m_screen stays null and open() gives up, which is why root() may
    // dereference it unchecked. The screen data belongs to the connection and lives as long as it
    // does.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber) {
            m_screen = it.data;
            break;
        }
    }
}

XcbConnection::~XcbConnection()
{
    xcb_disconnect(m_connection);
}

bool XcbConnection::hasError() const
{
    return xcb_connection_has_error(m_connection) != 0;
}

xcb_atom_t XcbConnection::atom(const char *name)
{
    const QByteArray key(name);
    {
        // Held only for the lookup, not while waiting for the server. Two threads may then ask for
        // the same name at once, but both get the same atom, so the second insert changes nothing.
        QMutexLocker lock(&m_atomLock);
        const auto it = m_atoms.constFind(key);
        if (it != m_atoms.constEnd())
            return *it;
    }
    // The 0 (only_if_exists) makes the server create a missing atom, so XCB_ATOM_NONE here means a
    // failed request; it is not cached, and the next call asks again.
    const auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(key.size()), key.constData());
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    if (!reply)
        return XCB_ATOM_NONE;
    QMutexLocker lock(&m_atomLock);
    m_atoms.insert(key, reply->atom);
    return reply->atom;
}

QByteArray XcbConnection::atomName(xcb_atom_t atom)
{
    if (atom == XCB_ATOM_NONE)
        return {};
    {
        QMutexLocker lock(&m_atomLock);
        const auto it = m_atomNames.constFind(atom);
        if (it != m_atomNames.constEnd())
            return *it;
    }
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed.
    const QByteArray name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    QMutexLocker lock(&m_atomLock);
    m_atomNames.insert(atom, name);
    return name;
}

const xcb_visualtype_t *XcbConnection::visual(xcb_visualid_t id, uint8_t *depth) const
{
    // Visuals are listed under their depth, which is why the depth is known only here. `depth` is
    // left untouched when the id is not found.
    for (auto d = xcb_screen_allowed_depths_iterator(m_screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == id) {
                if (depth)
                    *depth = d.data->depth;
                return v.data;
            }
        }
    }
    return nullptr;
}

int XcbConnection::bitsPerPixel(uint8_t depth) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // Depth and storage size differ: pixels of depth 24 commonly take 32 bits each.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            return f.data->bits_per_pixel;
    }
    return 0;
}

bool XcbConnection::imageIsLsbFirst() const
{
    // This is the server's order, which may differ from this machine's on a remote display.
    return xcb_get_setup(m_connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

bool XcbConnection::compositorRunning()
{
    // On screen 0 this is "_NET_WM_CM_S0".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screenNumber);
    const xcb_atom_t selection = atom(name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

namespace XcbProperty {

xcb_get_property_cookie_t request(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // 64 Ki 32-bit units is far beyond any property we read (titles, client lists).
    return xcb_get_property(c, 0, window, property, type, 0, 65536);
}

std::vector<uint32_t> cardinals(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // An absent property still gets a reply, with type None, so a non-null reply alone proves
    // nothing.
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE)
        return {};
    // The length is in bytes: 12 bytes make 3 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + count);
}

std::optional<QByteArray> bytes(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // Unlike cardinals(), this tells an absent property (nullopt) from one that is present but
    // empty (an empty array).
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    return QByteArray(
        static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

} // namespace XcbProperty
