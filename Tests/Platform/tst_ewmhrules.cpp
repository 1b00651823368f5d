/*
 * Checks the rules that turn raw X11 window properties into a stacking layer, a frame rectangle,
 * names, an opacity, a title and an icon. Each rule is a function of the property values alone, so
 * the tests pass literals and need no X server. Much of the table covers properties that are
 * missing, too short or absurd, since other programs set them and any content can turn up.
 */
#include "Platform/Windows/EwmhRules.h"

#include <QTest>

class EwmhRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layers_data()
    {
        QTest::addColumn<QByteArrayList>("types");
        QTest::addColumn<QByteArrayList>("states");
        QTest::addColumn<int>("layer"); // -100: left out
        // A window that states no type counts as a normal one.
        QTest::newRow("no type") << QByteArrayList {} << QByteArrayList {} << 0;
        QTest::newRow("normal") << QByteArrayList { "_NET_WM_WINDOW_TYPE_NORMAL" } << QByteArrayList {} << 0;
        QTest::newRow("dialog") << QByteArrayList { "_NET_WM_WINDOW_TYPE_DIALOG" } << QByteArrayList {} << 0;
        QTest::newRow("desktop") << QByteArrayList { "_NET_WM_WINDOW_TYPE_DESKTOP" } << QByteArrayList {} << -100;
        QTest::newRow("dock") << QByteArrayList { "_NET_WM_WINDOW_TYPE_DOCK" } << QByteArrayList {} << 20;
        QTest::newRow("utility") << QByteArrayList { "_NET_WM_WINDOW_TYPE_UTILITY" } << QByteArrayList {} << 3;
        QTest::newRow("notification") << QByteArrayList { "_NET_WM_WINDOW_TYPE_NOTIFICATION" } << QByteArrayList {}
                                      << 101;
        // The state lifts a normal window to the layer that a utility window has by its type.
        QTest::newRow("kept above") << QByteArrayList { "_NET_WM_WINDOW_TYPE_NORMAL" }
                                    << QByteArrayList { "_NET_WM_STATE_ABOVE" } << 3;
        QTest::newRow("kept below") << QByteArrayList {} << QByteArrayList { "_NET_WM_STATE_BELOW" } << -1;
        // An unknown type is passed over and the search goes on. Stopping at it would give layer 0
        // in place of the dock's 20.
        QTest::newRow("unknown type first, then the one we know")
            << QByteArrayList { "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK" } << QByteArrayList {}
            << 20;
    }
    void layers()
    {
        QFETCH(QByteArrayList, types);
        QFETCH(QByteArrayList, states);
        QFETCH(int, layer);
        const auto result = EwmhRules::layer(types, states);
        // -100 stands in for "no layer" and is not used as a real layer in the table.
        QCOMPARE(result.value_or(-100), layer);
    }

    void frames()
    {
        const QRect client(100, 50, 400, 300);
        // The extents are left, right, top, bottom: x = 100 - 1, y = 50 - 24, width = 400 + 1 + 2,
        // height = 300 + 24 + 4.
        QCOMPARE(EwmhRules::frame(client, { 1, 2, 24, 4 }), QRect(99, 26, 403, 328));
        QCOMPARE(EwmhRules::frame(client, {}), client);
        // Fewer than four values, or an absurd one as in the next line, discard the extents as a
        // whole; none of the sides is applied.
        QCOMPARE(EwmhRules::frame(client, { 1, 2, 3 }), client);
        QCOMPARE(EwmhRules::frame(client, { 1, 2, 3, 0xffffffffu }), client);
    }

    void wmClass()
    {
        // The length is given because the value contains NUL bytes, at which a plain literal would
        // be cut off.
        QCOMPARE(EwmhRules::wmClass(QByteArray("xterm\0XTerm\0", 12)),
            std::make_pair(QStringLiteral("xterm"), QStringLiteral("XTerm")));
        QCOMPARE(EwmhRules::wmClass(QByteArray("only")), std::make_pair(QStringLiteral("only"), QString()));
        QCOMPARE(EwmhRules::wmClass(QByteArray()), std::make_pair(QString(), QString()));
    }

    void opacityAndTitle()
    {
        // A window without the property is opaque. Otherwise the 32-bit value is a fraction of
        // 0xffffffff, so 0x7fffffff is just under one half.
        QCOMPARE(EwmhRules::opacity(std::nullopt), 1.0);
        QCOMPARE(EwmhRules::opacity(0u), 0.0);
        QCOMPARE(EwmhRules::opacity(0xffffffffu), 1.0);
        QVERIFY(qAbs(EwmhRules::opacity(0x7fffffffu) - 0.5) < 1e-6);

        QCOMPARE(EwmhRules::title(QByteArray("Größe"), QByteArray("x"), false), QStringLiteral("Größe"));
        // Without the first title the second is used. The byte e9 is é in Latin-1; with the flag
        // set, as in the next check, the bytes are read as UTF-8.
        QCOMPARE(EwmhRules::title(std::nullopt, QByteArray("caf\xe9"), false), QStringLiteral("café"));
        QCOMPARE(EwmhRules::title(std::nullopt, QByteArray("café"), true), QStringLiteral("café"));
        QVERIFY(EwmhRules::title(std::nullopt, std::nullopt, false).isNull());
    }

    void icons_data()
    {
        QTest::addColumn<QList<quint32>>("value");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("size"); // empty: no picture
        // Builds one picture as the property stores it: width, height, then a value for each
        // pixel. Several pictures simply follow one another.
        const auto picture = [](quint32 w, quint32 h, quint32 argb) {
            QList<quint32> v { w, h };
            for (quint32 i = 0; i < w * h; ++i)
                v.append(argb);
            return v;
        };
        const QList<quint32> three
            = picture(16, 16, 0xff0000ff) + picture(32, 32, 0xff00ff00) + picture(64, 64, 0x80ff0000);
        QTest::newRow("none") << QList<quint32> {} << 28 << QSize();
        QTest::newRow("smallest at least as large") << three << 28 << QSize(32, 32);
        QTest::newRow("exact") << three << 16 << QSize(16, 16);
        QTest::newRow("all smaller: the largest") << three << 100 << QSize(64, 64);
        // Announces 256 pixels but brings only 3, so nothing may be read past the end.
        QTest::newRow("cut short") << QList<quint32> { 16, 16, 1, 2, 3 } << 16 << QSize();
        // 100000 * 100000 does not fit in 32 bits, so the size has to be refused without trusting
        // a wrapped product. The picture before it stays usable.
        QTest::newRow("absurd size ends the list")
            << (picture(8, 8, 1) + QList<quint32> { 100000, 100000 }) << 28 << QSize(8, 8);
        QTest::newRow("zero size") << QList<quint32> { 0, 0 } << 28 << QSize();
    }
    void icons()
    {
        QFETCH(QList<quint32>, value);
        QFETCH(int, side);
        QFETCH(QSize, size);
        const QImage icon = EwmhRules::icon(std::vector<quint32>(value.begin(), value.end()), side);
        // A null QImage reports a size of 0 by 0, whereas QSize() is -1 by -1, so the missing icon
        // is mapped by hand.
        QCOMPARE(icon.isNull() ? QSize() : icon.size(), size);
    }

    void iconPixelsAreArgb()
    {
        const QImage icon = EwmhRules::icon({ 2, 1, 0x80ff0000, 0xff00ff00 }, 2);
        // Alpha is the top byte, and the red of the half-transparent pixel keeps its full ff.
        QCOMPARE(icon.pixel(0, 0), 0x80ff0000u);
        QCOMPARE(icon.pixel(1, 0), 0xff00ff00u);
    }
};

QTEST_GUILESS_MAIN(EwmhRulesTest)
#include "tst_ewmhrules.moc"
