#include "Platform/X11/Desktop/XSettings.h"
#include "Support/XSettingsWriter.h"

#include <QColor>
#include <QTest>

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
        XSettingsWriter writer(bigEndian);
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
        XSettingsWriter writer(false);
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
