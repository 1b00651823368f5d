#include "Platform/Desktop/XSettings.h"

#include <QColor>
#include <QTest>
#include <QtEndian>

namespace {

// Builds a _XSETTINGS_SETTINGS property in the given byte order.
class Writer
{
public:
    explicit Writer(bool bigEndian) : m_big(bigEndian)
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
    void u16(quint16 v)
    {
        uchar b[2];
        if (m_big)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        m_data.append(reinterpret_cast<const char *>(b), 2);
    }
    void u32(quint32 v)
    {
        uchar b[4];
        if (m_big)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        m_data.append(reinterpret_cast<const char *>(b), 4);
    }

    bool m_big;
    QByteArray m_data;
    quint32 m_count = 0;
};

} // namespace

class XSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryType_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("least significant byte first") << false;
        QTest::newRow("most significant byte first") << true;
    }

    void decodesEveryType()
    {
        QFETCH(bool, bigEndian);
        Writer writer(bigEndian);
        writer.integer("Gtk/EnableAnimations", 0);
        writer.string("Net/ThemeName", "Adwaita");
        writer.color("Gtk/Color", 0xffff, 0, 0x8000, 0xffff);
        writer.integer("Xft/DPI", -1);
        const auto settings = XSettings::parse(writer.data());
        QCOMPARE(settings.size(), 4);
        QCOMPARE(settings.value("Gtk/EnableAnimations"), QVariant(0));
        QCOMPARE(settings.value("Net/ThemeName"), QVariant(QByteArray("Adwaita")));
        QCOMPARE(settings.value("Xft/DPI"), QVariant(-1));
        QCOMPARE(settings.value("Gtk/Color").value<QColor>(), QColor::fromRgba64(0xffff, 0, 0x8000, 0xffff));
    }

    void keepsWhatWasReadBeforeDamage()
    {
        Writer writer(false);
        writer.integer("A", 1);
        writer.string("B", "long enough text");
        const QByteArray data = writer.data();
        const auto settings = XSettings::parse(data.left(data.size() - 6));
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings.value("A"), QVariant(1));
        QVERIFY(XSettings::parse(QByteArray("\0\0\0", 3)).isEmpty());
    }

    void withoutXThereIsNothingToRead()
    {
        QVERIFY(XSettings::current().isEmpty());
        QVERIFY(!XSettings::reduceMotion());
    }
};

QTEST_GUILESS_MAIN(XSettingsTest)
#include "tst_xsettings.moc"
