/*
 * Checks which keystrokes are shown, how one stroke is spelled as key caps, and how a trail of
 * timed strokes gathers letters into one cap or starts over. The shows, caps and trail slots are
 * table-driven: the slot with the _data suffix fills the rows, and the slot without it fetches
 * each row and compares. The trail tests hand in the time of each stroke as a number, so they wait
 * on no clock and the limits can be met exactly.
 */
#include "FramewrightCore/Recording/KeystrokeFormatter.h"
#include "FramewrightCore/Recording/KeystrokeTrail.h"

#include <QTest>

// The rows carry KeyStroke values inside a QVariant, which needs the type to be known to the
// meta-type system.
Q_DECLARE_METATYPE(KeyStroke)

namespace {

constexpr quint16 sKey = 1;
constexpr quint16 cKey = 8;
constexpr quint16 returnKey = 36;
constexpr quint16 spaceKey = 49;
constexpr quint16 deleteKey = 51;

// Key code 0 leaves only the characters and modifiers to go by, so a row can type a letter, an
// accent, an emoji or a whole word as one stroke.
KeyStroke typed(const QString &characters, Modifiers modifiers = {})
{
    // Any key code outside the table of named keys.
    return KeyStroke { 0, characters, modifiers };
}

// Both the key code and the character matter here: the trail appends the character while typing
// goes on, and otherwise shows the key by its name.
KeyStroke space(Modifiers modifiers = {})
{
    return KeyStroke { spaceKey, QStringLiteral(" "), modifiers };
}

} // namespace

class KeystrokesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shows_data()
    {
        QTest::addColumn<KeyStroke>("stroke");
        QTest::addColumn<bool>("shortcutsOnly");
        QTest::addColumn<bool>("allKeys");
        QTest::newRow("letter") << typed("a") << false << true;
        // Shift alone does not make a shortcut, because a capital is still typing.
        QTest::newRow("shifted capital") << typed("A", Modifier::shift) << false << true;
        // The row names do not match the modifiers: "command" is Modifier::ctrl, "option" is alt
        // and "control" is super.
        QTest::newRow("command letter") << typed("s", Modifier::ctrl) << true << true;
        QTest::newRow("option letter") << typed("s", Modifier::alt) << true << true;
        QTest::newRow("control letter") << typed("s", Modifier::super) << true << true;
    }

    void shows()
    {
        QFETCH(KeyStroke, stroke);
        QFETCH(bool, shortcutsOnly);
        QFETCH(bool, allKeys);
        QCOMPARE(KeystrokeFormatter::shows(stroke, KeystrokeKeys::shortcutsOnly), shortcutsOnly);
        QCOMPARE(KeystrokeFormatter::shows(stroke, KeystrokeKeys::allKeys), allKeys);
    }

    void caps_data()
    {
        QTest::addColumn<KeyStroke>("stroke");
        QTest::addColumn<QStringList>("caps");
        // The caps follow a fixed order, Ctrl, Alt, Super, Shift and then the key, however the
        // flags were combined.
        QTest::newRow("command shift S") << KeyStroke { sKey, "s", Modifier::ctrl | Modifier::shift }
                                         << QStringList { "Ctrl", "Shift", "S" };
        // The character of this key cannot be printed, so the cap has to be its name.
        QTest::newRow("control option delete") << KeyStroke { deleteKey, "\x7f", Modifier::super | Modifier::alt }
                                               << QStringList { "Alt", "Super", "Backspace" };
        QTest::newRow("all modifiers") << KeyStroke { cKey, "c",
            Modifier::super | Modifier::alt | Modifier::shift | Modifier::ctrl }
                                       << QStringList { "Ctrl", "Alt", "Super", "Shift", "C" };
        QTest::newRow("keypad enter") << KeyStroke { 76, "\x03", {} } << QStringList { "Enter" };
        QTest::newRow("F5") << KeyStroke { 96, QString(QChar(0xF708)), {} } << QStringList { "F5" };
        // A stroke without characters or a known name still gets a last cap, an empty one, so the
        // list has two entries and not one.
        QTest::newRow("no characters") << KeyStroke { 200, QString(), Modifier::ctrl } << QStringList { "Ctrl", "" };
        // Upper-casing may lengthen the text: ß becomes the two letters SS within a single cap.
        QTest::newRow("sharp s") << typed("ß", Modifier::alt) << QStringList { "Alt", "SS" };
    }

    void caps()
    {
        QFETCH(KeyStroke, stroke);
        QFETCH(QStringList, caps);
        QCOMPARE(KeystrokeFormatter::caps(stroke), caps);
    }

    void trail_data()
    {
        // Each step: a stroke and its time; then the caps on screen.
        QTest::addColumn<QList<KeyStroke>>("strokes");
        // Runs parallel to the strokes, and trail() reads both by the same index, so a row needs
        // as many times as strokes.
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QStringList>("caps");

        QTest::newRow("typing gathers") << QList<KeyStroke> { typed("h"), typed("e"), typed("l"), typed("l"),
            typed("o") } << QList<double> { 0, 1, 2, 3, 4 }
                                        << QStringList { "hello" };
        // The gap from 0 to 0.5 keeps the cap, but the one from 0.5 to 1.8 is 1.3 and passes the
        // 1.2 that expire() pins down, so "hi" is dropped.
        QTest::newRow("a pause starts over") << QList<KeyStroke> { typed("h"), typed("i"), typed("x") }
                                             << QList<double> { 0, 0.5, 1.8 } << QStringList { "x" };
        QTest::newRow("capitals keep typing") << QList<KeyStroke> { typed("H", Modifier::shift), typed("i") }
                                              << QList<double> { 0, 0.1 } << QStringList { "Hi" };
        QTest::newRow("space while typing") << QList<KeyStroke> { typed("hello"), space(), typed("w") }
                                            << QList<double> { 0, 0.1, 0.2 } << QStringList { "hello w" };
        QTest::newRow("space first") << QList<KeyStroke> { space() } << QList<double> { 0 } << QStringList { "Space" };
        // Unlike a shifted letter, a shifted space ends the typing and is spelled out as a key
        // with its modifier.
        QTest::newRow("shift space") << QList<KeyStroke> { typed("a"), space(Modifier::shift) }
                                     << QList<double> { 0, 0.1 } << QStringList { "Shift", "Space" };
        QTest::newRow("return ends typing") << QList<KeyStroke> { typed("a"), KeyStroke { returnKey, "\r", {} } }
                                            << QList<double> { 0, 0.1 } << QStringList { "Enter" };
        QTest::newRow("letter after return")
            << QList<KeyStroke> { typed("a"), KeyStroke { returnKey, "\r", {} }, typed("b") }
            << QList<double> { 0, 0.1, 0.2 } << QStringList { "b" };
        QTest::newRow("shortcut during typing")
            << QList<KeyStroke> { typed("a"), KeyStroke { sKey, "s", Modifier::ctrl } } << QList<double> { 0, 0.1 }
            << QStringList { "Ctrl", "S" };
        QTest::newRow("letter after shortcut")
            << QList<KeyStroke> { typed("a"), KeyStroke { sKey, "s", Modifier::ctrl }, typed("b") }
            << QList<double> { 0, 0.1, 0.2 } << QStringList { "b" };
        QTest::newRow("accented letter is typing")
            << QList<KeyStroke> { typed("a"), typed("é") } << QList<double> { 0, 0.1 } << QStringList { "aé" };
        // Without a key code there is no name to show, so the raw character stands alone. It must
        // not be appended to the "a".
        QTest::newRow("control character is a cap of its own")
            << QList<KeyStroke> { typed("a"), typed("\x1b") } << QList<double> { 0, 0.1 } << QStringList { "\x1b" };
    }

    void trail()
    {
        QFETCH(QList<KeyStroke>, strokes);
        QFETCH(QList<double>, times);
        QFETCH(QStringList, caps);
        KeystrokeTrail trail;
        for (qsizetype i = 0; i < strokes.size(); ++i)
            trail.add(strokes.at(i), times.at(i));
        QCOMPARE(trail.caps(), caps);
    }

    void typedCapKeepsTheLastCharacters()
    {
        KeystrokeTrail trail;
        // These are 30 characters, so keeping the last 24 drops "abcdef" and the cap starts at
        // "g".
        const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
        for (qsizetype i = 0; i < alphabet.size(); ++i)
            trail.add(typed(alphabet.mid(i, 1)), 0.1 * double(i));
        QCOMPARE(trail.caps(), QStringList { alphabet.right(24) });

        // Characters outside the basic plane and combined emoji are never cut in half.
        KeystrokeTrail emoji;
        // Three emoji of two UTF-16 units each and two joiners make 8 units that a reader sees as
        // one character.
        const QString family = QStringLiteral("👩‍👩‍👧");
        // Even strokes type the single face and odd ones the family. Of 30 strokes the last 24 are
        // numbers 6 to 29, so the cap starts with a face and ends with a family.
        for (int i = 0; i < 30; ++i)
            emoji.add(typed(i % 2 ? family : QStringLiteral("😀")), 0.1 * i);
        QCOMPARE(emoji.caps().size(), 1);
        const QString cap = emoji.caps().first();
        QVERIFY(cap.startsWith(QStringLiteral("😀")) && cap.endsWith(family));
        // The limit counts visible characters, not UTF-16 units: 12 faces of 2 units and 12
        // families of 8 make 120 units.
        QCOMPARE(cap.size(), 12 * 2 + 12 * family.size());
    }

    void expire()
    {
        KeystrokeTrail trail;
        // The result tells whether something was taken away, so an empty trail answers false
        // however late it is.
        QVERIFY(!trail.expire(100));
        trail.add(typed("a"), 0);
        // The limit itself still counts as in time: at 1.2 the cap stays and at 1.21 it goes.
        QVERIFY(!trail.expire(1.2));
        QCOMPARE(trail.caps(), QStringList { "a" });
        QVERIFY(trail.expire(1.21));
        QVERIFY(trail.caps().isEmpty());
        QVERIFY(!trail.expire(5));
        // The next letter after an expired trail starts a fresh cap instead of appending.
        trail.add(typed("b"), 1.25);
        QCOMPARE(trail.caps(), QStringList { "b" });
    }
};

QTEST_GUILESS_MAIN(KeystrokesTest)
#include "tst_keystrokes.moc"
