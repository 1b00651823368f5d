/*
 * Reads the window manager's list of clients and turns each visible one into a WindowInfo, topmost
 * first. windows() sends its requests for all clients in one batch, then reads the answers window
 * by window and leaves out those that are gone, not viewable, hidden or without a layer. What the
 * raw properties mean for layer, frame, opacity, title and class is decided in EwmhRules. The
 * connection may be shared with other users, and each public query first checks that it still
 * works.
 */
#include "Platform/X11/Windows/EwmhWindowList.h"

#include "Platform/Windows/EwmhRules.h"
#include "Platform/X11/XcbConnection.h"

#include <vector>

std::unique_ptr<EwmhWindowList> EwmhWindowList::create(const QByteArray &displayName)
{
    return create(XcbConnection::open(displayName));
}

std::unique_ptr<EwmhWindowList> EwmhWindowList::create(std::shared_ptr<XcbConnection> connection)
{
    if (!connection || connection->hasError())
        return nullptr;
    return std::make_unique<EwmhWindowList>(std::move(connection));
}

// The connection must not be null, since the methods use it unchecked; create() turns a null or
// broken one away before it gets here.
EwmhWindowList::EwmhWindowList(std::shared_ptr<XcbConnection> connection) : m_x(std::move(connection))
{ }

EwmhWindowList::~EwmhWindowList() = default;

quint32 EwmhWindowList::activeWindow()
{
    if (m_x->hasError())
        return 0;
    xcb_connection_t *c = m_x->get();
    const auto values = XcbProperty::cardinals(
        c, XcbProperty::request(c, m_x->root(), m_x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    // A missing property reads as 0, the same value that stands for no active window.
    return values.empty() ? 0 : values.front();
}

QImage EwmhWindowList::icon(quint32 window, int side)
{
    if (m_x->hasError())
        return QImage();
    xcb_connection_t *c = m_x->get();
    return EwmhRules::icon(
        XcbProperty::cardinals(c, XcbProperty::request(c, window, m_x->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL)), side);
}

QList<WindowInfo> EwmhWindowList::windows()
{
    QList<WindowInfo> result;
    if (m_x->hasError())
        return result;
    xcb_connection_t *c = m_x->get();
    const xcb_window_t root = m_x->root();

    std::vector<uint32_t> clients = XcbProperty::cardinals(
        c, XcbProperty::request(c, root, m_x->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
    // Not every window manager publishes the stacking order. The plain client list is in mapping
    // order, so the reversed walk below then gives the most recently mapped window first.
    if (clients.empty()) {
        clients
            = XcbProperty::cardinals(c, XcbProperty::request(c, root, m_x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
    }
    if (clients.empty())
        return result;

    // The atoms are looked up before the batch starts, because a lookup in the middle of it could
    // wait for the server.
    const xcb_atom_t netWmName = m_x->atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = m_x->atom("UTF8_STRING");
    const xcb_atom_t pidAtom = m_x->atom("_NET_WM_PID");
    const xcb_atom_t extentsAtom = m_x->atom("_NET_FRAME_EXTENTS");
    const xcb_atom_t typeAtom = m_x->atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t stateAtom = m_x->atom("_NET_WM_STATE");
    const xcb_atom_t opacityAtom = m_x->atom("_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t hiddenAtom = m_x->atom("_NET_WM_STATE_HIDDEN");

    // The cookies of one window's requests. Each has to be redeemed exactly once, in the loop that
    // reads the answers.
    struct Pending
    {
        xcb_window_t id;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
        xcb_get_property_cookie_t netName, name, pid, wmClass, extents, types, states, opacity;
    };
    // Every request goes out before the first answer is read: one round trip for the whole list.
    std::vector<Pending> pending;
    pending.reserve(clients.size());
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) { // the stacking list runs bottom to top
        const xcb_window_t w = *it;
        // The geometry gives a position relative to the parent, which is the frame once a window
        // manager has reparented the window. Translating the window's own (0, 0) to the root gives
        // its true place on the screen. The values must stay in the order of Pending's members, as
        // several cookies share a type and a swap would still compile.
        pending.push_back({ w, xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, root, 0, 0), XcbProperty::request(c, w, netWmName, utf8),
            XcbProperty::request(c, w, XCB_ATOM_WM_NAME), XcbProperty::request(c, w, pidAtom, XCB_ATOM_CARDINAL),
            XcbProperty::request(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
            XcbProperty::request(c, w, extentsAtom, XCB_ATOM_CARDINAL),
            XcbProperty::request(c, w, typeAtom, XCB_ATOM_ATOM), XcbProperty::request(c, w, stateAtom, XCB_ATOM_ATOM),
            XcbProperty::request(c, w, opacityAtom, XCB_ATOM_CARDINAL) });
    }

    auto namesOf = [this](const std::vector<uint32_t> &atoms) {
        QList<QByteArray> names;
        for (const uint32_t a : atoms)
            names.append(m_x->atomName(a));
        return names;
    };

    for (const Pending &p : pending) {
        // The answers are all collected before any window is skipped: one left unread would stay
        // queued on the connection, which lives longer than this call.
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c, p.position, nullptr));
        const auto netName = XcbProperty::bytes(c, p.netName);
        XcbReply<xcb_get_property_reply_t> nameReply(xcb_get_property_reply(c, p.name, nullptr));
        const auto pid = XcbProperty::cardinals(c, p.pid);
        const auto wmClass = XcbProperty::bytes(c, p.wmClass);
        const auto extents = XcbProperty::cardinals(c, p.extents);
        const auto types = XcbProperty::cardinals(c, p.types);
        const auto states = XcbProperty::cardinals(c, p.states);
        const auto opacity = XcbProperty::cardinals(c, p.opacity);

        // A window that went away while we read the list is simply not listed.
        if (!attributes || !geometry || !position)
            continue;
        // Viewable means that the window and all its ancestors are mapped. A client whose frame is
        // unmapped is therefore left out, even if it is mapped itself.
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // A window can stay mapped while the window manager marks it hidden, for instance when
        // minimised, so the map state alone is not enough.
        if (std::find(states.begin(), states.end(), hiddenAtom) != states.end())
            continue;
        const QList<QByteArray> typeNames = namesOf(types);
        const std::optional<int> layer = EwmhRules::layer(typeNames, namesOf(states));
        // No layer means that the rules do not want this type or state of window in the list.
        if (!layer)
            continue;

        WindowInfo info;
        info.id = p.id;
        // The client rectangle comes from two answers: the origin in root coordinates and the size
        // from the geometry. The frame is then worked out from it and the frame extents, which are
        // an empty list when the window manager sets none.
        info.client = QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
        info.frame = EwmhRules::frame(info.client, QList<quint32>(extents.begin(), extents.end()));
        info.layer = *layer;
        info.types = typeNames;
        // A missing opacity is passed on as missing, not as 0, which would be a fully transparent
        // window.
        info.alpha = EwmhRules::opacity(opacity.empty() ? std::nullopt : std::optional<quint32>(opacity.front()));
        info.pid = pid.empty() ? 0 : qint32(pid.front());
        std::optional<QByteArray> wmName;
        bool wmNameIsUtf8 = false;
        // A property that does not exist answers with type none. Only 8-bit data is text, and the
        // type found on the property, not one assumed, tells whether that text is UTF-8.
        if (nameReply && nameReply->format == 8 && nameReply->type != XCB_ATOM_NONE) {
            wmName = QByteArray(static_cast<const char *>(xcb_get_property_value(nameReply.get())),
                xcb_get_property_value_length(nameReply.get()));
            wmNameIsUtf8 = nameReply->type == utf8;
        }
        info.title = EwmhRules::title(netName, wmName, wmNameIsUtf8);
        if (wmClass)
            std::tie(info.instanceName, info.className) = EwmhRules::wmClass(*wmClass);
        result.append(info);
    }
    return result;
}
