/*
 * Wraps small requests on the connection that Qt itself uses, so they reach the server in order
 * with Qt's own. Each function fetches the connection anew through connection() and gives an empty
 * or zero answer when there is none. Most reads wait for a reply; the fence functions split
 * sending from asking, so a caller can go on working in between. The only state kept here is the
 * table of known atoms, shared between threads under a mutex.
 */
#include "Platform/X11/QtConnection.h"

#include "Platform/X11/XcbConnection.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>

#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>

namespace QtConnection {

xcb_connection_t *connection()
{
    // qGuiApp casts whatever application there is; a program with a plain QCoreApplication has no
    // Qt connection to the X server.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool isX11()
{
    return connection() != nullptr;
}

void flush()
{
    if (xcb_connection_t *c = connection())
        xcb_flush(c);
}

quint32 sendFence()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    // The server handles one connection's requests in order, so the answer to this cheap query
    // proves that the earlier ones are done. The focus itself is of no interest.
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    xcb_flush(c);
    return cookie.sequence;
}

bool fencePassed(quint32 fence)
{
    xcb_connection_t *c = connection();
    if (!c || fence == 0)
        return true;
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    // Zero means no answer yet. Anything else settles the fence, an error included, and uses up
    // its answer, so the same number must not be polled or dropped afterwards.
    if (!xcb_poll_for_reply(c, fence, &reply, &error))
        return false;
    std::free(reply);
    std::free(error);
    return true;
}

void dropFence(quint32 fence)
{
    if (xcb_connection_t *c = connection(); c && fence != 0)
        xcb_discard_reply(c, fence);
}

quint32 rootWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem > 0 ? it.data->root : 0;
}

void widenEventMask(quint32 window, quint32 mask)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // Setting the attribute replaces this client's whole mask for the window, so the current bits
    // are merged in first: 0x1 held and 0x4 asked for gives 0x5.
    if (auto *reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        mask |= reply->your_event_mask;
        std::free(reply);
    }
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

QList<quint32> atoms(std::initializer_list<const char *> names)
{
    // An atom keeps its number as long as the server runs, and panels ask for the same few each time
    // one shows: asked once, each is answered from here afterwards without a trip to the server.
    static QMutex lock;
    static QHash<QByteArray, quint32> known;
    QList<quint32> result(qsizetype(names.size()), 0);
    xcb_connection_t *c = connection();
    if (!c)
        return result;
    // Each cookie keeps its name's position because known names leave gaps: with the first of
    // three names known, the cookies belong to entries 1 and 2. The mutex is not held while
    // waiting for the answers; two threads may then ask for the same name, but they get the same
    // atom.
    QList<std::pair<qsizetype, xcb_intern_atom_cookie_t>> cookies;
    {
        const QMutexLocker locked(&lock);
        qsizetype i = 0;
        for (const char *name : names) {
            // The lookup borrows the caller's characters, whereas the insert further down makes a
            // copy that outlives them.
            if (const quint32 atom = known.value(QByteArray::fromRawData(name, qsizetype(std::strlen(name)))))
                result[i] = atom;
            else
                cookies.append({ i, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name) });
            ++i;
        }
    }
    for (const auto &[index, cookie] : std::as_const(cookies)) {
        if (XcbReply<xcb_intern_atom_reply_t> reply { xcb_intern_atom_reply(c, cookie, nullptr) })
            result[index] = reply->atom;
    }
    if (!cookies.isEmpty()) {
        const QMutexLocker locked(&lock);
        for (const auto &[index, cookie] : std::as_const(cookies)) {
            // A failed name is not stored, so the next call asks again.
            if (result[index])
                known.insert(QByteArray(*(names.begin() + index)), result[index]);
        }
    }
    return result;
}

quint32 atom(const char *name)
{
    return atoms({ name }).value(0);
}

QByteArray atomName(quint32 atom)
{
    xcb_connection_t *c = connection();
    if (!c || atom == 0)
        return {};
    XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QList<quint32> cardinalProperty(quint32 window, quint32 property, quint32 type)
{
    xcb_connection_t *c = connection();
    if (!c || window == 0 || property == 0)
        return {};
    // The length counts 32-bit units, so at most 1024 items are read.
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 12 bytes make 3 items.
    return QList<quint32>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

} // namespace QtConnection
