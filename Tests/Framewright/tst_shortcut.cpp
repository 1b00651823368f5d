#include "Framewright/Shortcuts/Shortcut.h"
#include "Framewright/Shortcuts/ShortcutKeyEvent.h"
#include "Platform/Keys/KeySymbols.h"

#include <QKeyEvent>
#include <QTest>

using namespace ModifierFlags;

class ShortcutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masksModifiers()
    {
        const Shortcut shortcut(21, 0xFFFFFFFF);
        QCOMPARE(shortcut.modifiers, mask);
        QCOMPARE(Shortcut(21, command | (1u << 23)), Shortcut(21, command));
    }

    void symbolsInTheirFixedOrder_data()
    {
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QStringList>("symbols");
        QTest::newRow("none") << quint32(0) << QStringList();
        QTest::newRow("control shift command")
            << (control | shift | command) << QStringList { "Ctrl", "Super", "Shift" };
        QTest::newRow("all") << mask << QStringList { "Ctrl", "Alt", "Super", "Shift" };
        QTest::newRow("option") << option << QStringList { "Alt" };
    }

    void symbolsInTheirFixedOrder()
    {
        QFETCH(quint32, modifiers);
        QFETCH(QStringList, symbols);
        QCOMPARE(Shortcut::symbols(modifiers), symbols);
    }

    void names_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("description");
        QTest::newRow("default area") << 21 << (control | option | command) << "4"
                                      << "Ctrl+Alt+Super+4";
        QTest::newRow("shift command 3") << 20 << (shift | command) << "3"
                                         << "Ctrl+Shift+3";
        QTest::newRow("letter") << 0 << command << "A"
                                << "Ctrl+A";
        QTest::newRow("F1") << 122 << quint32(0) << "F1"
                            << "F1";
        QTest::newRow("shift F5") << 96 << (shift | command) << "F5"
                                  << "Ctrl+Shift+F5";
        QTest::newRow("F3 has a name") << 99 << quint32(0) << "F3"
                                       << "F3";
        QTest::newRow("keypad Enter") << 76 << option << "Enter"
                                      << "Alt+Enter";
        QTest::newRow("keypad digit") << 83 << option << "Num 1"
                                      << "Alt+Num 1";
        QTest::newRow("Print") << KeySymbols::printKeyCode << shift << "Print"
                               << "Shift+Print";
        QTest::newRow("Space") << 49 << command << "Space"
                               << "Ctrl+Space";
        QTest::newRow("Escape") << 53 << quint32(0) << "Esc"
                                << "Esc";
        QTest::newRow("section") << 10 << quint32(0) << QString::fromUtf8("§") << QString::fromUtf8("§");
        QTest::newRow("punctuation") << 43 << command << ","
                                     << "Ctrl+,";
        QTest::newRow("no key") << 200 << command << "#200"
                                << "Ctrl+#200";
    }

    void names()
    {
        QFETCH(int, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, keyName);
        QFETCH(QString, description);
        const Shortcut shortcut(keyCode, modifiers);
        QCOMPARE(shortcut.keyName(), keyName);
        QCOMPARE(shortcut.description(), description);
    }

    void keyEquivalents_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QKeySequence>("sequence");
        QTest::newRow("default area") << 21 << (control | option | command)
                                      << QKeySequence(
                                             Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::Key_4);
        QTest::newRow("letter") << 2 << (shift | command)
                                << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_D);
        QTest::newRow("F1") << 122 << quint32(0) << QKeySequence(Qt::Key_F1);
        QTest::newRow("Print") << KeySymbols::printKeyCode << quint32(0) << QKeySequence(Qt::Key_Print);
        QTest::newRow("keypad") << 82 << command << QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0);
        QTest::newRow("no key") << 200 << command << QKeySequence();
    }

    void keyEquivalents()
    {
        QFETCH(int, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QKeySequence, sequence);
        QCOMPARE(Shortcut(keyCode, modifiers).keyEquivalent(), sequence);
    }

    void x11Modifiers()
    {
        QCOMPARE(Shortcut(21, control | option | command).x11Modifiers(), quint16(0x40 | 0x08 | 0x04));
        QCOMPARE(Shortcut(21, shift).x11Modifiers(), quint16(0x01));
        QCOMPARE(Shortcut(21, 0).x11Modifiers(), quint16(0));
    }

    void keysThatStandAlone()
    {
        for (int code : { 10, 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80,
                 90, KeySymbols::printKeyCode })
            QVERIFY2(Shortcut::standsAlone(code), qPrintable(QString::number(code)));
        for (int code : { 0, 21, 36, 49, 53, 51, KeySymbols::pauseKeyCode })
            QVERIFY2(!Shortcut::standsAlone(code), qPrintable(QString::number(code)));
    }

    void modifierMapping()
    {
        QCOMPARE(ModifierFlags::fromQt(Qt::ControlModifier), command);
        QCOMPARE(ModifierFlags::fromQt(Qt::MetaModifier), control);
        QCOMPARE(ModifierFlags::fromQt(Qt::AltModifier), option);
        QCOMPARE(ModifierFlags::fromQt(Qt::ShiftModifier | Qt::KeypadModifier), shift);
        QCOMPARE(
            ModifierFlags::toQt(mask), Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    }

    void readsKeyEvents_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("qtModifiers");
        QTest::addColumn<int>("kind"); // -1: no event
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        const int press = QEvent::KeyPress;
        const int release = QEvent::KeyRelease;
        const int down = int(ShortcutKeyEvent::Kind::keyDown);
        const int changed = int(ShortcutKeyEvent::Kind::modifiersChanged);
        QTest::newRow("Ctrl+Alt+Super+4")
            << press << int(Qt::Key_4) << int(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) << down << 21
            << (control | option | command);
        QTest::newRow("letter") << press << int(Qt::Key_D) << int(Qt::ControlModifier) << down << 2 << command;
        QTest::newRow("F5 alone") << press << int(Qt::Key_F5) << 0 << down << 96 << quint32(0);
        QTest::newRow("Delete") << press << int(Qt::Key_Backspace) << 0 << down << 51 << quint32(0);
        QTest::newRow("Shift pressed") << press << int(Qt::Key_Shift) << 0 << changed << -1 << shift;
        QTest::newRow("Shift released") << release << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << changed << -1
                                        << quint32(0);
        QTest::newRow("Super pressed with Ctrl held")
            << press << int(Qt::Key_Meta) << int(Qt::ControlModifier) << changed << -1 << (control | command);
        QTest::newRow("plain release") << release << int(Qt::Key_A) << 0 << -1 << -1 << quint32(0);
        QTest::newRow("unknown key") << press << int(Qt::Key_Launch0) << 0 << down << -1 << quint32(0);
    }

    void readsKeyEvents()
    {
        QFETCH(int, type);
        QFETCH(int, qtKey);
        QFETCH(int, qtModifiers);
        QFETCH(int, kind);
        QFETCH(int, keyCode);
        QFETCH(quint32, modifiers);
        QKeyEvent event(QEvent::Type(type), qtKey, Qt::KeyboardModifiers(qtModifiers));
        const auto read = ShortcutKeyEvent::from(event);
        if (kind < 0) {
            QVERIFY(!read);
            return;
        }
        QVERIFY(read);
        QCOMPARE(int(read->kind), kind);
        QCOMPARE(read->keyCode, keyCode < 0 ? std::nullopt : std::optional<int>(keyCode));
        QCOMPARE(read->modifiers, modifiers);
    }

    void preferTheNativeKeysym()
    {
        // Shift+4 types "$"; the X event names the key by its keysym, which the table maps back.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Dollar, Qt::ShiftModifier | Qt::ControlModifier, 0, '4', 0);
        const auto read = ShortcutKeyEvent::from(event);
        QVERIFY(read);
        QCOMPARE(read->keyCode, std::optional<int>(21));
        QCOMPARE(read->modifiers, shift | command);
    }
};

QTEST_MAIN(ShortcutTest)
#include "tst_shortcut.moc"
