/*
 * Checks how WrittenNote::text turns a JSON answer into a short note, or into no note at all. Each
 * row of notes_data pairs one answer with the note expected from it, and notes runs once per row.
 * Rows about malformed input spell out the JSON by hand; the others build a well-formed object
 * with the helper below, so that only the wording is under test. The limits test pins the
 * constants against which the shortening rows were counted.
 */
#include "FramewrightCore/Search/WrittenNote.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The detail key is left out when detail is null, which is the default. The check is for null and
// not for empty, so an empty but non-null string would still be written as a key.
QString answer(const QString &what, const QString &detail = QString())
{
    QJsonObject object { { QStringLiteral("what"), what }, { QStringLiteral("has_subject"), true } };
    if (!detail.isNull())
        object.insert(QStringLiteral("detail"), detail);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class WrittenNoteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected"); // null: no note

        QTest::newRow("not JSON") << QStringLiteral("a login page") << QString();
        // The object inside is valid, but text before it makes the whole answer unusable.
        QTest::newRow("words around the object") << QStringLiteral("Here: {\"what\": \"Login page\"}") << QString();
        QTest::newRow("what missing") << QStringLiteral("{\"detail\": \"Login page\"}") << QString();
        QTest::newRow("what not text") << QStringLiteral("{\"what\": 5}") << QString();
        // A detail of the wrong type costs the whole answer, not only the detail. A JSON null in
        // the next row counts as a missing detail instead.
        QTest::newRow("detail not text") << QStringLiteral("{\"what\": \"Login page\", \"detail\": 5}") << QString();
        QTest::newRow("detail null") << QStringLiteral("{\"what\": \"Login page\", \"detail\": null}")
                                     << QStringLiteral("Login page");

        // Filler words are dropped only in company: "Blank" beside "white screen" leaves no note,
        // while "White screen" alone in the next row is kept.
        QTest::newRow("nothing word and filler") << answer(QStringLiteral("Blank white screen")) << QString();
        QTest::newRow("filler alone says something")
            << answer(QStringLiteral("White screen")) << QStringLiteral("White screen");
        QTest::newRow("nothing prefix") << answer(QStringLiteral("No visible text")) << QString();
        QTest::newRow("only nothing words") << answer(QStringLiteral("Solid gradient background")) << QString();
        QTest::newRow("empty what") << answer(QStringLiteral(" .,- ")) << QString();

        // Letters outside the Latin script rule out the note. Accented Latin letters pass, and
        // digits and emoji are not counted as letters of another script.
        QTest::newRow("Cyrillic") << answer(
            QStringLiteral("\u0421\u0442\u0440\u0430\u043d\u0438\u0446\u0430 \u0432\u0445\u043e\u0434\u0430"))
                                  << QString();
        QTest::newRow("Japanese") << answer(QStringLiteral("\u30ed\u30b0\u30a4\u30f3\u753b\u9762")) << QString();
        QTest::newRow("accented Latin") << answer(QStringLiteral("Caf\u00e9 menu")) << QStringLiteral("Caf\u00e9 menu");
        QTest::newRow("digits and emoji do not matter")
            << answer(QStringLiteral("Chart 2024 \U0001F4C8")) << QStringLiteral("Chart 2024 \U0001F4C8");

        QTest::newRow("password") << answer(QStringLiteral("Note: Password is hunter2")) << QString();
        QTest::newRow("pin and digits") << answer(QStringLiteral("Card PIN 1234")) << QString();
        QTest::newRow("e-mail address") << answer(QStringLiteral("Mail to anna@example.org")) << QString();
        QTest::newRow("web address") << answer(QStringLiteral("Page at https://x.org")) << QString();
        QTest::newRow("key-like token") << answer(QStringLiteral("Settings with sk_live_abc")) << QString();
        QTest::newRow("cvv") << answer(QStringLiteral("Card form with CVV")) << QString();
        // Hyphens do not break up a run of digits, so this counts as eight in a row. In the next
        // row a word stands between two digits and three, and the text is kept.
        QTest::newRow("long digit run") << answer(QStringLiteral("Order 12-34-56-78")) << QString();
        QTest::newRow("short digit runs")
            << answer(QStringLiteral("Page 12 of 345")) << QStringLiteral("Page 12 of 345");
        // Private text in the detail costs only the detail. The same kind of text in "what", as in
        // the rows above, costs the whole note.
        QTest::newRow("private detail dropped")
            << answer(QStringLiteral("Bank statement"), QStringLiteral("account 123 456 789"))
            << QStringLiteral("Bank statement");
        QTest::newRow("non-Latin detail dropped")
            << answer(QStringLiteral("Menu"), QStringLiteral("\u041c\u0435\u043d\u044e \u043a\u0430\u0444\u0435"))
            << QStringLiteral("Menu");
        QTest::newRow("empty detail dropped")
            << answer(QStringLiteral("Menu"), QStringLiteral("blank background")) << QStringLiteral("Menu");

        // This text has 52 characters against a limit of 48. Cutting at a word boundary would
        // leave "for the" dangling, so those words go too and the note ends at "figures".
        QTest::newRow("cut what without comma")
            << answer(QStringLiteral("Spreadsheet of quarterly sales figures for the north"))
            << QStringLiteral("Spreadsheet of quarterly sales figures");
        // At 47 characters this is one below whatLimit and is still shortened, back to the text
        // before the comma. The next row is one character shorter, 46, and stays whole.
        QTest::newRow("cut what at its last comma")
            << answer(QStringLiteral("Calendar week view, team meetings and deadlines"))
            << QStringLiteral("Calendar week view");
        QTest::newRow("46 scalars are never cut")
            << answer(QStringLiteral("Calendar week view, team meetings and deadline"))
            << QStringLiteral("Calendar week view, team meetings and deadline");
        // Without a space or comma there is no earlier place to cut, so nothing is left for a
        // note.
        QTest::newRow("one long word at the limit goes") << answer(QString(60, QLatin1Char('w'))) << QString();

        // When one text contains the other, only the longer one is used, whichever of the two it
        // is.
        QTest::newRow("detail inside what") << answer(QStringLiteral("Bank login page"), QStringLiteral("login page"))
                                            << QStringLiteral("Bank login page");
        QTest::newRow("what inside detail")
            << answer(QStringLiteral("Login page"), QStringLiteral("Login page of the bank"))
            << QStringLiteral("Login page of the bank");
        // The two parts are joined with a comma and a space. Only the first character of the
        // finished note is raised, and the detail keeps its own capitals.
        QTest::newRow("detail keeps its case")
            << answer(QStringLiteral("invoice"), QStringLiteral("Hardware store, March"))
            << QStringLiteral("Invoice, Hardware store, March");
        // Eight words and five make thirteen, one over wordLimit. Dropping "thirteen" would leave
        // "twelve," at the end, so the comma goes as well.
        QTest::newRow("twelve words, trailing comma trimmed")
            << answer(QStringLiteral("one two three four five six seven eight"),
                   QStringLiteral("nine ten eleven twelve, thirteen"))
            << QStringLiteral("One two three four five six seven eight, nine ten eleven twelve");
        QTest::newRow("tidied ends") << answer(QStringLiteral("  - settings window."))
                                     << QStringLiteral("Settings window");
        // The sharp s becomes two letters in upper case, so the first character has to be mapped
        // as a string; a mapping from one character to one character could not give "SS".
        QTest::newRow("first character fully upper-cased")
            << answer(QStringLiteral("\u00dfe street sign")) << QStringLiteral("SSe street sign");
    }

    void notes()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        const std::optional<QString> note = WrittenNote::text(answer);
        if (expected.isNull()) {
            QVERIFY2(!note, qPrintable(note.value_or(QString())));
        } else {
            // QVERIFY leaves the function on failure, so the optional is not dereferenced below
            // when it is empty.
            QVERIFY(note);
            QCOMPARE(*note, expected);
        }
    }

    // The lengths in the rows above, such as 46, 47 and 52 characters or thirteen words, only make
    // sense with these values. Changing a limit means recounting those rows.
    void limits()
    {
        QCOMPARE(WrittenNote::whatLimit, 48);
        QCOMPARE(WrittenNote::detailLimit, 44);
        QCOMPARE(WrittenNote::wordLimit, 12);
    }
};

// No GUI is needed, so only a core application is started. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(WrittenNoteTest)
#include "tst_writtennote.moc"
