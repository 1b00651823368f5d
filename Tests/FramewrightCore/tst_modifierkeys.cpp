/*
 * Guards the numbers under which shortcuts are stored, and the mapping between the program's
 * modifiers and Qt's. Saved shortcuts hold these bits and key numbers, so a failure here means
 * that stored settings would be read differently. The bit table is checked in both directions,
 * together with the display names.
 */
#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"

#include <QTest>

class ModifierKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The stored form of shortcuts keeps its bits: Ctrl is 1 << 20, Alt 1 << 19, Super 1 << 18, Shift 1 << 17.
    void storedBits_data()
    {
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<quint32>("bits");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("none") << Modifiers() << 0u << QStringList();
        QTest::newRow("Ctrl") << Modifiers(Modifier::ctrl) << 0x100000u << QStringList { "Ctrl" };
        QTest::newRow("Alt") << Modifiers(Modifier::alt) << 0x80000u << QStringList { "Alt" };
        QTest::newRow("Super") << Modifiers(Modifier::super) << 0x40000u << QStringList { "Super" };
        QTest::newRow("Shift") << Modifiers(Modifier::shift) << 0x20000u << QStringList { "Shift" };
        // The names come out in the fixed order Ctrl, Alt, Super, Shift, however the flags were
        // combined. The bits add up to 1048576 + 524288 + 262144 = 1835008.
        QTest::newRow("Ctrl+Alt+Super") << (Modifier::super | Modifier::ctrl | Modifier::alt) << 1835008u
                                        << QStringList { "Ctrl", "Alt", "Super" };
        QTest::newRow("Shift+Ctrl") << (Modifier::shift | Modifier::ctrl) << 1179648u
                                    << QStringList { "Ctrl", "Shift" };
    }

    void storedBits()
    {
        QFETCH(Modifiers, modifiers);
        QFETCH(quint32, bits);
        QFETCH(QStringList, names);
        QCOMPARE(ModifierKeys::stored(modifiers), bits);
        QCOMPARE(ModifierKeys::fromStored(bits), modifiers);
        QCOMPARE(ModifierKeys::names(modifiers), names);
    }

    void foreignBitsAreDropped()
    {
        QCOMPARE(ModifierKeys::stored(ModifierKeys::all), 0x1E0000u);
        QCOMPARE(ModifierKeys::stored(ModifierKeys::nonShift), 0x1C0000u);
        QCOMPARE(ModifierKeys::fromStored(0x1E00FFu), ModifierKeys::all);
        // The quint64 is needed because shifting an int by 40 is undefined. Bit 40 has to be
        // ignored and only Shift remains.
        QCOMPARE(ModifierKeys::fromStored(quint64(1) << 40 | 0x20000u), Modifiers(Modifier::shift));
    }

    void linuxKeysFollowQtsMapping()
    {
        // The keypad flag has no counterpart among the modifiers and is dropped, while Meta
        // becomes Super.
        QCOMPARE(ModifierKeys::fromQt(Qt::ControlModifier | Qt::MetaModifier | Qt::KeypadModifier),
            Modifier::ctrl | Modifier::super);
        QCOMPARE(ModifierKeys::toQt(Modifier::alt | Modifier::shift), Qt::AltModifier | Qt::ShiftModifier);
    }

    void keyCodesKeepTheirStoredNumbers()
    {
        QCOMPARE(KeyCodes::raw(KeyCode::a), 0);
        QCOMPARE(KeyCodes::raw(KeyCode::digit4), 21);
        QCOMPARE(KeyCodes::raw(KeyCode::escape), 53);
        QCOMPARE(KeyCodes::raw(KeyCode::f1), 122);
        QCOMPARE(KeyCodes::raw(KeyCode::print), 0x200);
        QCOMPARE(KeyCodes::raw(KeyCodes::functionKeys.back()), 90); // F20
        QCOMPARE(KeyCodes::raw(KeyCodes::keypadDigits[9]), 92);
    }
};

QTEST_GUILESS_MAIN(ModifierKeysTest)
#include "tst_modifierkeys.moc"
