#pragma once

#include <QByteArray>
#include <QtEndian>

// Builds a _XSETTINGS_SETTINGS property in the given byte order.
class XSettingsWriter
{
public:
    explicit XSettingsWriter(bool bigEndian) : m_big(bigEndian)
    {
        m_data.append(char(bigEndian ? 1 : 0));
        m_data.append(3, '\0');
        u32(7); // serial
        u32(0); // count, patched by data()
    }

    void integer(const QByteArray &name, qint32 value)
    {
        header(0, name);
        u32(quint32(value));
        ++m_count;
    }
    void string(const QByteArray &name, const QByteArray &value)
    {
        header(1, name);
        u32(quint32(value.size()));
        m_data.append(value);
        pad();
        ++m_count;
    }
    void color(const QByteArray &name, quint16 r, quint16 g, quint16 b, quint16 a)
    {
        header(2, name);
        u16(r);
        u16(g);
        u16(b);
        u16(a);
        ++m_count;
    }
    QByteArray data() const
    {
        QByteArray out = m_data;
        uchar bytes[4];
        if (m_big)
            qToBigEndian(m_count, bytes);
        else
            qToLittleEndian(m_count, bytes);
        out.replace(8, 4, reinterpret_cast<const char *>(bytes), 4);
        return out;
    }

private:
    void header(quint8 type, const QByteArray &name)
    {
        m_data.append(char(type));
        m_data.append('\0');
        u16(quint16(name.size()));
        m_data.append(name);
        pad();
        u32(1); // last change
    }
    void pad()
    {
        while (m_data.size() % 4)
            m_data.append('\0');
    }
    template<typename T> void put(T v)
    {
        uchar b[sizeof(T)];
        if (m_big)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        m_data.append(reinterpret_cast<const char *>(b), sizeof(T));
    }
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }

    bool m_big;
    QByteArray m_data;
    quint32 m_count = 0;
};
