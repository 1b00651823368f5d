#include "FramewrightCore/Keys/KeyCode.h"
#include "Platform/Keys/KeySymbols.h"

#include <QSet>
#include <QTest>

class KeySymbolsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysymOfKeyCode_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint32>("keysym");
        QTest::newRow("a") << 0 << quint32('a');
        QTest::newRow("section") << 10 << quint32(0xa7);
        QTest::newRow("1") << 18 << quint32('1');
        QTest::newRow("4") << 21 << quint32('4');
        QTest::newRow("5 sits after 6") << 23 << quint32('5');
        QTest::newRow("d") << 2 << quint32('d');
        QTest::newRow("e") << 14 << quint32('e');
        QTest::newRow("Return") << 36 << quint32(0xff0d);
        QTest::newRow("Space") << 49 << quint32(' ');
        QTest::newRow("BackSpace") << 51 << quint32(0xff08);
        QTest::newRow("Delete") << 117 << quint32(0xffff);
        QTest::newRow("Escape") << 53 << quint32(0xff1b);
        QTest::newRow("F1") << 122 << quint32(0xffbe);
        QTest::newRow("F3") << 99 << quint32(0xffc0);
        QTest::newRow("F13") << 105 << quint32(0xffca);
        QTest::newRow("F20") << 90 << quint32(0xffd1);
        QTest::newRow("keypad Enter") << 76 << quint32(0xff8d);
        QTest::newRow("keypad 0") << 82 << quint32(0xffb0);
        QTest::newRow("keypad 9") << 92 << quint32(0xffb9);
        QTest::newRow("command key is Control") << 55 << quint32(0xffe3);
        QTest::newRow("control key is Super") << 59 << quint32(0xffeb);
        QTest::newRow("option key is Alt") << 58 << quint32(0xffe9);
        QTest::newRow("Print") << KeyCodes::raw(KeyCode::print) << quint32(0xff61);
        QTest::newRow("Pause") << KeyCodes::raw(KeyCode::pause) << quint32(0xff13);
    }

    void keysymOfKeyCode()
    {
        QFETCH(int, keyCode);
        QFETCH(quint32, keysym);
        QCOMPARE(KeySymbols::keysymForKeyCode(keyCode), std::optional<quint32>(keysym));
        QCOMPARE(KeySymbols::keyCodeForKeysym(keysym), std::optional<int>(keyCode));
    }

    void codesWithoutKeysAnswerNothing()
    {
        for (int code : { 52, 66, 68, 70, 77, 108, 112, 127, 128, 500, -1, 65535 })
            QVERIFY2(!KeySymbols::keysymForKeyCode(code), qPrintable(QString::number(code)));
    }

    void everyKeysymBelongsToOneCode()
    {
        QSet<quint32> seen;
        for (int code = 0; code < 0x300; ++code) {
            const auto keysym = KeySymbols::keysymForKeyCode(code);
            if (!keysym)
                continue;
            QVERIFY2(!seen.contains(*keysym), qPrintable(QStringLiteral("keysym %1 twice").arg(*keysym, 0, 16)));
            seen.insert(*keysym);
            QCOMPARE(KeySymbols::keyCodeForKeysym(*keysym), std::optional<int>(code));
        }
        QVERIFY(seen.size() > 100);
    }

    void shiftedAndNumLockFormsFindTheirKey_data()
    {
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<int>("keyCode");
        QTest::newRow("capital A") << quint32('A') << 0;
        QTest::newRow("capital Z") << quint32('Z') << 6;
        QTest::newRow("Shift+Tab") << quint32(0xfe20) << 48;
        QTest::newRow("keypad End") << quint32(0xff9c) << 83;
        QTest::newRow("keypad Delete") << quint32(0xff9f) << 65;
        QTest::newRow("Alt+Print") << quint32(0xff15) << KeyCodes::raw(KeyCode::print);
    }

    void shiftedAndNumLockFormsFindTheirKey()
    {
        QFETCH(quint32, keysym);
        QFETCH(int, keyCode);
        QCOMPARE(KeySymbols::keyCodeForKeysym(keysym), std::optional<int>(keyCode));
    }

    void unknownKeysymHasNoCode()
    {
        QVERIFY(!KeySymbols::keyCodeForKeysym(0x24)); // dollar: a shifted symbol, not a key
        QVERIFY(!KeySymbols::keyCodeForKeysym(0x1234567));
    }

    void qtKeysMeetTheirKeysyms_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<quint32>("keysym");
        QTest::newRow("A") << int(Qt::Key_A) << false << quint32('a');
        QTest::newRow("4") << int(Qt::Key_4) << false << quint32('4');
        QTest::newRow("keypad 4") << int(Qt::Key_4) << true << quint32(0xffb4);
        QTest::newRow("F1") << int(Qt::Key_F1) << false << quint32(0xffbe);
        QTest::newRow("F20") << int(Qt::Key_F20) << false << quint32(0xffd1);
        QTest::newRow("Print") << int(Qt::Key_Print) << false << quint32(0xff61);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << quint32(0xff1b);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << quint32(0xff8d);
        QTest::newRow("section") << int(Qt::Key_section) << false << quint32(0xa7);
    }

    void qtKeysMeetTheirKeysyms()
    {
        QFETCH(int, qtKey);
        QFETCH(bool, keypad);
        QFETCH(quint32, keysym);
        QCOMPARE(KeySymbols::keysymForQtKey(qtKey, keypad), std::optional<quint32>(keysym));
        const int expected = qtKey | (keypad ? int(Qt::KeypadModifier) : 0);
        QCOMPARE(KeySymbols::qtKeyForKeysym(keysym), std::optional<int>(expected));
    }

    void latinCharacters()
    {
        QCOMPARE(KeySymbols::latinCharacter('a'), std::optional<char16_t>(u'a'));
        QCOMPARE(KeySymbols::latinCharacter('A'), std::optional<char16_t>(u'a'));
        QCOMPARE(KeySymbols::latinCharacter(0xa7), std::optional<char16_t>(u'§'));
        QVERIFY(!KeySymbols::latinCharacter(' '));
        QVERIFY(!KeySymbols::latinCharacter(0xff0d));
    }
};

QTEST_GUILESS_MAIN(KeySymbolsTest)
#include "tst_keysymbols.moc"
