#include "Platform/Desktop/XSettings.h"

#include "Platform/X11/QtConnection.h"

#include <QColor>
#include <QtEndian>

#include <cstdlib>

#include <xcb/xcb.h>

namespace XSettings {
namespace {

class Reader
{
public:
    Reader(const QByteArray &data, bool bigEndian) : m_data(data), m_bigEndian(bigEndian) { }

    bool has(qsizetype count) const { return m_pos + count <= m_data.size(); }
    void skip(qsizetype count) { m_pos += count; }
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

QHash<QByteArray, QVariant> parse(const QByteArray &data)
{
    QHash<QByteArray, QVariant> settings;
    if (data.size() < 12)
        return settings;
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
        reader.align4();
        if (!reader.has(4))
            break;
        reader.u32(); // last change serial
        if (type == 0) {
            if (!reader.has(4))
                break;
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
            break;
        }
    }
    return settings;
}

QHash<QByteArray, QVariant> current()
{
    xcb_connection_t *c = QtConnection::connection();
    if (!c)
        return {};
    const QList<xcb_atom_t> atoms = QtConnection::atoms({ "_XSETTINGS_S0", "_XSETTINGS_SETTINGS" });
    if (atoms[0] == 0 || atoms[1] == 0)
        return {};
    xcb_window_t owner = XCB_NONE;
    if (xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms[0]), nullptr)) {
        owner = reply->owner;
        std::free(reply);
    }
    if (owner == XCB_NONE)
        return {};
    QByteArray data;
    const auto cookie = xcb_get_property(c, 0, owner, atoms[1], atoms[1], 0, 1u << 20);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 8)
            data = QByteArray(
                static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return parse(data);
}

bool reduceMotion()
{
    const QVariant animations = current().value(QByteArrayLiteral("Gtk/EnableAnimations"));
    return animations.typeId() == QMetaType::Int && animations.toInt() == 0;
}

} // namespace XSettings
