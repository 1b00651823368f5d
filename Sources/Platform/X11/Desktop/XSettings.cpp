/*
 * Reads the desktop settings that an XSETTINGS manager publishes as one binary property on the
 * window owning a selection. current() finds the owner, fetches the property and has parse() turn
 * it into a hash from name to value. On the GUI thread a single Watch keeps that hash and, as a
 * native event filter, only marks it stale; the next call does the reading. Other threads go
 * through the same lookup and parsing each time, with no cache.
 */
#include "Platform/X11/Desktop/XSettings.h"

#include "Platform/X11/QtConnection.h"

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <cstdlib>

#include <xcb/xcb.h>

namespace XSettings {
namespace {

// A cursor over the property's bytes that decodes numbers in the sender's byte order. The reading
// methods check no bounds, so callers must ask has() first. It holds a reference, so the byte
// array must outlive it.
class Reader
{
public:
    Reader(const QByteArray &data, bool bigEndian) : m_data(data), m_bigEndian(bigEndian) { }

    bool has(qsizetype count) const { return m_pos + count <= m_data.size(); }
    void skip(qsizetype count) { m_pos += count; }
    // Rounds up to a multiple of 4: 21 becomes 24, and 24 stays 24. This may step past the end of
    // the data, after which has() is false.
    void align4() { m_pos = (m_pos + 3) & ~qsizetype(3); }

    quint8 u8() { return quint8(m_data[m_pos++]); }
    quint16 u16()
    {
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + m_pos);
        m_pos += 2;
        return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 u32()
    {
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + m_pos);
        m_pos += 4;
        return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    QByteArray bytes(qsizetype count)
    {
        QByteArray out = m_data.mid(m_pos, count);
        m_pos += count;
        return out;
    }

private:
    const QByteArray &m_data;
    bool m_bigEndian;
    qsizetype m_pos = 0;
};

} // namespace

// Decodes a 12-byte header and then the entries. Cut-off data ends the loop but keeps the settings
// already decoded; data shorter than the header gives an empty hash. A repeated name keeps its
// last value.
QHash<QByteArray, QVariant> parse(const QByteArray &data)
{
    QHash<QByteArray, QVariant> settings;
    if (data.size() < 12)
        return settings;
    // The first byte gives the byte order of all the numbers that follow; 1 means big-endian.
    Reader reader(data, data[0] == 1);
    reader.skip(4);
    reader.u32(); // serial
    const quint32 count = reader.u32();
    for (quint32 i = 0; i < count; ++i) {
        if (!reader.has(4))
            break;
        const quint8 type = reader.u8();
        reader.skip(1);
        const quint16 nameLength = reader.u16();
        if (!reader.has(nameLength))
            break;
        const QByteArray name = reader.bytes(nameLength);
        // Names are padded to 4 bytes. In the first entry, a 5-byte name starts at offset 16 and
        // ends at 21, so reading goes on at 24.
        reader.align4();
        if (!reader.has(4))
            break;
        reader.u32(); // last change serial
        if (type == 0) {
            if (!reader.has(4))
                break;
            // Through qint32 so that negative values survive: 0xFFFFFFFF becomes -1.
            settings.insert(name, int(qint32(reader.u32())));
        } else if (type == 1) {
            if (!reader.has(4))
                break;
            const quint32 length = reader.u32();
            if (!reader.has(qsizetype(length)))
                break;
            settings.insert(name, reader.bytes(qsizetype(length)));
            reader.align4();
        } else if (type == 2) {
            if (!reader.has(8))
                break;
            const quint16 red = reader.u16();
            const quint16 green = reader.u16();
            const quint16 blue = reader.u16();
            const quint16 alpha = reader.u16();
            settings.insert(name, QColor::fromRgba64(red, green, blue, alpha));
        } else {
            // The size of an unknown type's value is unknown too, so the next entry cannot be
            // found.
            break;
        }
    }
    return settings;
}

namespace {

xcb_window_t ownerOf(xcb_connection_t *c, xcb_atom_t selection)
{
    xcb_window_t owner = XCB_NONE;
    if (xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr)) {
        owner = reply->owner;
        std::free(reply);
    }
    return owner;
}

QHash<QByteArray, QVariant> settingsOf(xcb_connection_t *c, xcb_window_t owner, xcb_atom_t property)
{
    if (owner == XCB_NONE)
        return {};
    QByteArray data;
    // The property's atom serves as its type as well. The length counts 4-byte units, so at most 4
    // MiB are read.
    const auto cookie = xcb_get_property(c, 0, owner, property, property, 0, 1u << 20);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 8)
            data = QByteArray(
                static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return parse(data);
}

// Keeps the settings read last, and marks them stale when the owner rewrites them, goes away, or a
// new owner announces itself. Animations ask every frame; without this each ask is two round trips.
class Watch : public QObject, public QAbstractNativeEventFilter
{
public:
    Watch(xcb_connection_t *c, xcb_atom_t selection, xcb_atom_t property, xcb_atom_t manager)
        : m_c(c), m_selection(selection), m_property(property), m_manager(manager)
    {
        // A new owner announces itself with a MANAGER message to the root window's structure listeners.
        QtConnection::widenEventMask(QtConnection::rootWindow(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Watch() override
    {
        // As the application's child, the watch may go while the application itself is going.
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    QHash<QByteArray, QVariant> settings()
    {
        if (m_stale) {
            // Cleared even when no owner is found, so an empty result is cached too, until a
            // MANAGER message arrives.
            m_stale = false;
            const xcb_window_t owner = ownerOf(m_c, m_selection);
            // Listening before reading, so that a change made meanwhile marks what we read stale.
            if (owner != m_owner && owner != XCB_NONE)
                QtConnection::widenEventMask(owner, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
            m_owner = owner;
            m_settings = settingsOf(m_c, owner, m_property);
        }
        return m_settings;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *changed = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            // The owner may change other properties; those leave the cache valid.
            if (changed->window == m_owner && changed->atom == m_property)
                m_stale = true;
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == m_owner)
                m_stale = true;
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // The sender is not compared with m_owner, since a new owner is not known yet. The
            // second data word names the selection taken, which tells this announcement from those
            // for other selections.
            if (client->type == m_manager && client->format == 32 && client->data.data32[1] == m_selection)
                m_stale = true;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    xcb_connection_t *m_c;
    xcb_atom_t m_selection;
    xcb_atom_t m_property;
    xcb_atom_t m_manager;
    xcb_window_t m_owner = XCB_NONE;
    bool m_stale = true;
    QHash<QByteArray, QVariant> m_settings;
};

} // namespace

QHash<QByteArray, QVariant> current()
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c)
        return {};
    // Events reach the GUI thread only; elsewhere the settings are read afresh.
    QCoreApplication *application = QCoreApplication::instance();
    const bool guiThread = application && QThread::currentThread() == application->thread();
    // Parented to the application, the watch goes before the connection does. It keeps the atoms
    // too: interning them is a round trip of its own.
    static QPointer<Watch> watch;
    // The usual path: no request to the server unless the cache is stale.
    if (guiThread && watch)
        return watch->settings();
    const QList<xcb_atom_t> atoms = QtConnection::atoms({ "_XSETTINGS_S0", "_XSETTINGS_SETTINGS", "MANAGER" });
    if (atoms[0] == 0 || atoms[1] == 0)
        return {};
    if (!guiThread)
        return settingsOf(c, ownerOf(c, atoms[0]), atoms[1]);
    // The QPointer turns null when the application deletes the watch, so a later call never uses a
    // dangling pointer.
    watch = new Watch(c, atoms[0], atoms[1], atoms[2]);
    watch->setParent(application);
    return watch->settings();
}

bool reduceMotion()
{
    const QVariant animations = current().value(QByteArrayLiteral("Gtk/EnableAnimations"));
    // Only an integer 0 counts. When the setting is absent, the variant is invalid and its type
    // differs, so motion stays on; toInt() alone would give 0 there and switch it off.
    return animations.typeId() == QMetaType::Int && animations.toInt() == 0;
}

} // namespace XSettings
