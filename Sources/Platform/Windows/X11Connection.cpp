#include "Platform/Windows/X11Connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace X11Connection {

xcb_connection_t *connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem > 0 ? it.data->root : 0;
}

QList<xcb_atom_t> atoms(std::initializer_list<const char *> names)
{
    QList<xcb_atom_t> result(qsizetype(names.size()), 0);
    xcb_connection_t *c = connection();
    if (!c)
        return result;
    QList<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(qsizetype(names.size()));
    for (const char *name : names)
        cookies.append(xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookies[i], nullptr)) {
            result[i] = reply->atom;
            std::free(reply);
        }
    }
    return result;
}

xcb_atom_t atom(const char *name)
{
    return atoms({ name }).value(0);
}

QByteArray atomName(xcb_atom_t atom)
{
    xcb_connection_t *c = connection();
    if (!c || atom == 0)
        return {};
    QByteArray name;
    if (xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr)) {
        name = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
    }
    return name;
}

QList<quint32> cardinalProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    QList<quint32> values;
    xcb_connection_t *c = connection();
    if (!c || window == 0 || property == 0)
        return values;
    const auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1024);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == type) {
            const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            values.reserve(count);
            for (int i = 0; i < count; ++i)
                values.append(data[i]);
        }
        std::free(reply);
    }
    return values;
}

} // namespace X11Connection
