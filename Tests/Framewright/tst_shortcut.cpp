/*
 * Pins down how a key code and a set of modifiers turn into names, Qt key sequences and X11 grab
 * masks, and how Qt key events turn back into them. The tables in the _data slots feed the slots
 * of the same name, one run for each row. Key codes are the program's own numbering, neither
 * characters nor Qt keys: 21 is the key "4" and 0 is "A". The same codes are expected in both
 * directions, so a change to the mapping shows up in several tables at once.
 */
#include "Framewright/Shortcuts/Shortcut.h"
#include "Framewright/Shortcuts/ShortcutKeyEvent.h"
#include "Platform/Keys/KeySymbols.h"
#include "ShortcutGrabMask.h"

#include <QKeyEvent>
#include <QTest>

using enum Modifier;

class ShortcutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masksModifiers()
    {
        // Every bit is set on purpose: the constructor must cut the value down to the known
        // modifiers. Otherwise two shortcuts that differ in a meaningless bit, such as bit 23
        // below, would compare unequal.
        const Shortcut shortcut(21, Modifiers::fromInt(0xFFFFFFFF));
        QCOMPARE(shortcut.modifiers, ModifierKeys::all);
        QCOMPARE(Shortcut(21, ctrl | Modifiers::fromInt(1u << 23)), Shortcut(21, ctrl));
    }

    void symbolsInTheirFixedOrder_data()
    {
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<QStringList>("symbols");
        QTest::newRow("none") << Modifiers() << QStringList();
        // The flags are combined in another order than the expected list, because a set of bits
        // has no order; the sequence Ctrl, Alt, Super, Shift comes from symbols() itself.
        QTest::newRow("control shift command") << (super | shift | ctrl) << QStringList { "Ctrl", "Super", "Shift" };
        QTest::newRow("all") << ModifierKeys::all << QStringList { "Ctrl", "Alt", "Super", "Shift" };
        QTest::newRow("option") << Modifiers(alt) << QStringList { "Alt" };
    }

    void symbolsInTheirFixedOrder()
    {
        QFETCH(Modifiers, modifiers);
        QFETCH(QStringList, symbols);
        QCOMPARE(Shortcut::symbols(modifiers), symbols);
    }

    void names_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("description");
        QTest::newRow("default area") << 21 << (super | alt | ctrl) << "4"
                                      << "Ctrl+Alt+Super+4";
        QTest::newRow("shift command 3") << 20 << (shift | ctrl) << "3"
                                         << "Ctrl+Shift+3";
        QTest::newRow("letter") << 0 << Modifiers(ctrl) << "A"
                                << "Ctrl+A";
        QTest::newRow("F1") << 122 << Modifiers() << "F1"
                            << "F1";
        QTest::newRow("shift F5") << 96 << (shift | ctrl) << "F5"
                                  << "Ctrl+Shift+F5";
        QTest::newRow("F3 has a name") << 99 << Modifiers() << "F3"
                                       << "F3";
        QTest::newRow("keypad Enter") << 76 << Modifiers(alt) << "Enter"
                                      << "Alt+Enter";
        // Keypad keys have codes of their own, so the name can tell this 1 from the one in the
        // digit row.
        QTest::newRow("keypad digit") << 83 << Modifiers(alt) << "Num 1"
                                      << "Alt+Num 1";
        QTest::newRow("Print") << KeyCodes::raw(KeyCode::print) << Modifiers(shift) << "Print"
                               << "Shift+Print";
        QTest::newRow("Space") << 49 << Modifiers(ctrl) << "Space"
                               << "Ctrl+Space";
        QTest::newRow("Escape") << 53 << Modifiers() << "Esc"
                                << "Esc";
        QTest::newRow("section") << 10 << Modifiers() << QString::fromUtf8("§") << QString::fromUtf8("§");
        QTest::newRow("punctuation") << 43 << Modifiers(ctrl) << ","
                                     << "Ctrl+,";
        // A code without a known key still gets a readable name made from its number, while
        // keyEquivalent() gives an empty sequence for the same code.
        QTest::newRow("no key") << 200 << Modifiers(ctrl) << "#200"
                                << "Ctrl+#200";
    }

    void names()
    {
        QFETCH(int, keyCode);
        QFETCH(Modifiers, modifiers);
        QFETCH(QString, keyName);
        QFETCH(QString, description);
        const Shortcut shortcut(keyCode, modifiers);
        QCOMPARE(shortcut.keyName(), keyName);
        QCOMPARE(shortcut.description(), description);
    }

    void keyEquivalents_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<QKeySequence>("sequence");
        // Super becomes Qt's Meta modifier, and code 21 becomes Key_4.
        QTest::newRow("default area") << 21 << (super | alt | ctrl)
                                      << QKeySequence(
                                             Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::Key_4);
        QTest::newRow("letter") << 2 << (shift | ctrl)
                                << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_D);
        QTest::newRow("F1") << 122 << Modifiers() << QKeySequence(Qt::Key_F1);
        QTest::newRow("Print") << KeyCodes::raw(KeyCode::print) << Modifiers() << QKeySequence(Qt::Key_Print);
        // The keypad modifier comes from the key code, not from the shortcut's modifiers, which
        // hold just ctrl here.
        QTest::newRow("keypad") << 82 << Modifiers(ctrl)
                                << QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0);
        QTest::newRow("no key") << 200 << Modifiers(ctrl) << QKeySequence();
    }

    void keyEquivalents()
    {
        QFETCH(int, keyCode);
        QFETCH(Modifiers, modifiers);
        QFETCH(QKeySequence, sequence);
        QCOMPARE(Shortcut(keyCode, modifiers).keyEquivalent(), sequence);
    }

    void x11Modifiers()
    {
        // These are the X11 mask bits: 0x40 is Mod4 for Super, 0x08 is Mod1 for Alt, 0x04 is
        // Control, and together they make 0x4C. Shift is 0x01.
        QCOMPARE(x11GrabModifiers(Shortcut(21, super | alt | ctrl)), quint16(0x40 | 0x08 | 0x04));
        QCOMPARE(x11GrabModifiers(Shortcut(21, shift)), quint16(0x01));
        QCOMPARE(x11GrabModifiers(Shortcut(21, {})), quint16(0));
    }

    void keysThatStandAlone()
    {
        // Keys that may be a shortcut without modifiers, among them the section key (10), F1
        // (122), F5 (96) and Print. Such keys are not needed for ordinary typing, apart from the
        // section key.
        for (int code : { 10, 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80,
                 90, KeyCodes::raw(KeyCode::print) })
            QVERIFY2(Shortcut::standsAlone(code), qPrintable(QString::number(code)));
        // Code 0 is a valid key, the letter A, and must not be taken for "no key". Space (49),
        // Escape (53) and Backspace (51) need a modifier as well.
        for (int code : { 0, 21, 36, 49, 53, 51, KeyCodes::raw(KeyCode::pause) })
            QVERIFY2(!Shortcut::standsAlone(code), qPrintable(QString::number(code)));
    }

    void modifierMapping()
    {
        QCOMPARE(ModifierKeys::fromQt(Qt::ControlModifier), ctrl);
        QCOMPARE(ModifierKeys::fromQt(Qt::MetaModifier), super);
        QCOMPARE(ModifierKeys::fromQt(Qt::AltModifier), alt);
        // Qt's keypad flag has no counterpart here and is dropped.
        QCOMPARE(ModifierKeys::fromQt(Qt::ShiftModifier | Qt::KeypadModifier), shift);
        QCOMPARE(ModifierKeys::toQt(ModifierKeys::all),
            Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    }

    void readsKeyEvents_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("qtModifiers");
        // The column is an int so that -1 can mark events that must be ignored; in the key code
        // column -1 means that the event has no key code.
        QTest::addColumn<int>("kind"); // -1: no event
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<Modifiers>("modifiers");
        const int press = QEvent::KeyPress;
        const int release = QEvent::KeyRelease;
        const int down = int(ShortcutKeyEvent::Kind::keyDown);
        const int changed = int(ShortcutKeyEvent::Kind::modifiersChanged);
        QTest::newRow("Ctrl+Alt+Super+4")
            << press << int(Qt::Key_4) << int(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) << down << 21
            << (super | alt | ctrl);
        QTest::newRow("letter") << press << int(Qt::Key_D) << int(Qt::ControlModifier) << down << 2 << Modifiers(ctrl);
        QTest::newRow("F5 alone") << press << int(Qt::Key_F5) << 0 << down << 96 << Modifiers();
        QTest::newRow("Delete") << press << int(Qt::Key_Backspace) << 0 << down << 51 << Modifiers();
        // The event carries the modifiers from before the key moved, and the result must hold
        // those after it: pressing Shift turns none into shift, and releasing it turns shift into
        // none.
        QTest::newRow("Shift pressed") << press << int(Qt::Key_Shift) << 0 << changed << -1 << Modifiers(shift);
        QTest::newRow("Shift released") << release << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << changed << -1
                                        << Modifiers();
        QTest::newRow("Super pressed with Ctrl held")
            << press << int(Qt::Key_Meta) << int(Qt::ControlModifier) << changed << -1 << (super | ctrl);
        QTest::newRow("plain release") << release << int(Qt::Key_A) << 0 << -1 << -1 << Modifiers();
        // An unmapped key still counts as a key press, just without a code, unlike a plain
        // release, which gives no event at all.
        QTest::newRow("unknown key") << press << int(Qt::Key_Launch0) << 0 << down << -1 << Modifiers();
    }

    void readsKeyEvents()
    {
        QFETCH(int, type);
        QFETCH(int, qtKey);
        QFETCH(int, qtModifiers);
        QFETCH(int, kind);
        QFETCH(int, keyCode);
        QFETCH(Modifiers, modifiers);
        // This constructor leaves the native key fields at zero, so the code has to be found
        // through the Qt key.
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

    // Qt reports Key_Dollar here, while the native virtual key, the fifth argument, is '4'.
    // Reading the Qt key first would miss code 21, the one a shortcut on this key is stored under.
    void preferTheNativeKeysym()
    {
        // Shift+4 types "$"; the X event names the key by its keysym, which the table maps back.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Dollar, Qt::ShiftModifier | Qt::ControlModifier, 0, '4', 0);
        const auto read = ShortcutKeyEvent::from(event);
        QVERIFY(read);
        QCOMPARE(read->keyCode, std::optional<int>(21));
        QCOMPARE(read->modifiers, shift | ctrl);
    }
};

QTEST_MAIN(ShortcutTest)
#include "tst_shortcut.moc"
