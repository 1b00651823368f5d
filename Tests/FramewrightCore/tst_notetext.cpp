/*
 * Covers three separate pieces: cleaning a note and adding text to it, fitting spoken words into
 * the text around them, and deciding when silence ends a dictation. The text rules are tables in
 * which each row isolates one case. SpokenInsertion takes the text on both sides, derives flags
 * for the spaces and the sentence start, and text() applies them to the words. DictationSilence
 * receives its times as arguments, so its tests run without a timer, but its state builds up from
 * one heard() call to the next.
 */
#include "FramewrightCore/Notes/CaptureNote.h"
#include "FramewrightCore/Notes/DictationSilence.h"
#include "FramewrightCore/Notes/SpokenInsertion.h"

#include <QTest>

class NoteTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleaned_data()
    {
        QTest::addColumn<QString>("note"); // null: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << QString();
        // A note of nothing but whitespace becomes no note at all rather than an empty string.
        QTest::newRow("blanks and line breaks") << " \n\t\r\n " << QString();
        QTest::newRow("trimmed") << "  a note \n"
                                 << "a note";
        QTest::newRow("inner line break stays") << "\nfirst\n\nsecond\n"
                                                << "first\n\nsecond";
    }

    void cleaned()
    {
        QFETCH(QString, note);
        QFETCH(QString, expected);
        // A QString column cannot hold a missing note, so a null string stands for one and becomes
        // an empty optional here and in the expected value below. The test is isNull() because an
        // empty string that is not null is still a note.
        const auto result = CaptureNote::cleaned(note.isNull() ? std::nullopt : std::optional<QString>(note));
        QCOMPARE(result, expected.isNull() ? std::nullopt : std::optional<QString>(expected));
    }

    void adding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        // An empty or blank note gives way to the text entirely; joining them would leave a line
        // break in front.
        QTest::newRow("empty note") << "New"
                                    << ""
                                    << "New";
        QTest::newRow("blank note") << "New"
                                    << " \n "
                                    << "New";
        // Text that the note already contains is not added again, and the note keeps its own
        // spelling.
        QTest::newRow("already there in other case") << "a RED car"
                                                     << "Look: A red car here"
                                                     << "Look: A red car here";
        // ß folds to ss, which changes the length. A comparison that folds one character to one
        // character would miss this match and add the text a second time.
        QTest::newRow("found with full case folding") << "STRASSE"
                                                      << "Die Straße"
                                                      << "Die Straße";
        // Whitespace at the end of the note is removed first, so exactly one line break joins the
        // two parts. Whitespace at its start stays, as the last row shows.
        QTest::newRow("trailing line breaks dropped") << "New"
                                                      << "Old\n\n"
                                                      << "Old\nNew";
        QTest::newRow("trailing blanks dropped") << "New"
                                                 << "Old \t"
                                                 << "Old\nNew";
        QTest::newRow("leading text kept") << "New"
                                           << "  Old"
                                           << "  Old\nNew";
    }

    void adding()
    {
        QFETCH(QString, text);
        QFETCH(QString, note);
        QFETCH(QString, expected);
        QCOMPARE(CaptureNote::adding(text, note), expected);
    }

    void spokenInsertion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty note") << ""
                                    << ""
                                    << "hello there"
                                    << "Hello there";
        // The trailing space is there because the text after begins directly with a letter. The
        // next two rows show that whitespace or a closing mark makes it unnecessary.
        QTest::newRow("start of a note with text after") << ""
                                                         << "was here"
                                                         << "someone"
                                                         << "Someone ";
        QTest::newRow("text after starts with whitespace") << ""
                                                           << " was here"
                                                           << "someone"
                                                           << "Someone";
        QTest::newRow("text after starts with a closing mark") << ""
                                                               << ", then"
                                                               << "someone"
                                                               << "Someone";
        QTest::newRow("after a full stop") << "Hello."
                                           << ""
                                           << "world"
                                           << " World";
        // A comma calls for a space but does not start a sentence, so the capital of the spoken
        // word is lowered.
        QTest::newRow("after a comma") << "Hello,"
                                       << ""
                                       << "World"
                                       << " world";
        QTest::newRow("after an opening parenthesis") << "Hello ("
                                                      << ""
                                                      << "world"
                                                      << "world";
        QTest::newRow("after an opening quotation mark") << "He said \u201C"
                                                         << ""
                                                         << "Yes"
                                                         << "yes";
        QTest::newRow("words that start with a comma") << "Hello"
                                                       << ""
                                                       << ", then"
                                                       << ", then";
        // The leading comma suppresses the space that a word would get after the full stop, and
        // raising the case of a comma changes nothing.
        QTest::newRow("comma after a full stop") << "Hello."
                                                 << ""
                                                 << ", then"
                                                 << ", then";
        QTest::newRow("I keeps its capital") << "Well,"
                                             << ""
                                             << "I think so"
                                             << " I think so";
        QTest::newRow("I'm keeps its capital") << "Well,"
                                               << ""
                                               << "I'm here"
                                               << " I'm here";
        QTest::newRow("I\u2019m keeps its capital") << "Well,"
                                                    << ""
                                                    << "I\u2019m here"
                                                    << " I\u2019m here";
        QTest::newRow("acronym keeps its capitals") << "and"
                                                    << ""
                                                    << "NASA launched"
                                                    << " NASA launched";
        QTest::newRow("ordinary word loses its capital") << "and"
                                                         << ""
                                                         << "Hello there"
                                                         << " hello there";
        // One capital does not make an acronym, so A is lowered although it is the whole word.
        QTest::newRow("single capital other than I") << "and"
                                                     << ""
                                                     << "A car"
                                                     << " a car";
        // The space depends on the very last character, which is already a blank. The sentence
        // start is found by looking past the blanks to the full stop.
        QTest::newRow("spaces after a full stop are skipped") << "Done.   "
                                                              << ""
                                                              << "next"
                                                              << "Next";
        QTest::newRow("tab after a question mark") << "Why?\t"
                                                   << ""
                                                   << "because"
                                                   << "Because";
        QTest::newRow("after a line break") << "First line\n"
                                            << ""
                                            << "second"
                                            << "Second";
        QTest::newRow("after CR LF") << "First line\r\n"
                                     << ""
                                     << "second"
                                     << "Second";
        QTest::newRow("after a paragraph separator") << "First\u2029"
                                                     << ""
                                                     << "second"
                                                     << "Second";
        QTest::newRow("after an ellipsis") << "Well\u2026"
                                           << ""
                                           << "maybe"
                                           << " Maybe";
        // Both neighbours call for a space here, so without a check for blank words two stray
        // spaces would be inserted.
        QTest::newRow("blank words insert nothing") << "Hello"
                                                    << "there"
                                                    << " \n "
                                                    << "";
        QTest::newRow("words trimmed") << ""
                                       << ""
                                       << "  fine \n"
                                       << "Fine";
        // The upper case of ß is SS, so the first letter has to be replaced as a string and not as
        // a single character. The second ß is left alone.
        QTest::newRow("upper case may lengthen") << ""
                                                 << ""
                                                 << "\u00DFtraße"
                                                 << "SStraße";
        // Each accent is a combining character of its own after the E. The acronym check has to
        // look past it to the T, or the word would lose its capital.
        QTest::newRow("accented first letter") << "and"
                                               << ""
                                               << "E\u0301TE\u0301 fini"
                                               << " E\u0301TE\u0301 fini";
        QTest::newRow("both spaces") << "one"
                                     << "three"
                                     << "two"
                                     << " two ";
    }

    void spokenInsertion()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, spoken);
        QFETCH(QString, expected);
        QCOMPARE(SpokenInsertion(before, after).text(spoken), expected);
    }

    void insertionFlags()
    {
        const SpokenInsertion empty(u"", u"");
        QVERIFY(!empty.spaceBefore && !empty.spaceAfter && empty.startsSentence);
        // The opening parenthesis rules out a space before, and the b after it asks for one
        // behind.
        const SpokenInsertion middle(u"a (", u"b");
        QVERIFY(!middle.spaceBefore && middle.spaceAfter && !middle.startsSentence);
        // Looking back past the no-break space finds an x, which ends no sentence.
        QVERIFY(SpokenInsertion(u"x\u00A0", u"").startsSentence == false);
        QVERIFY(!SpokenInsertion(u"x\u00A0", u"").spaceBefore); // no-break space is whitespace
    }

    void keepsCapital_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("I") << "I" << true;
        QTest::newRow("I'd") << "I'd like" << true;
        QTest::newRow("Ice") << "Ice cream" << false;
        QTest::newRow("NASA") << "NASA" << true;
        QTest::newRow("O'NEIL") << "O'NEIL said" << true;
        QTest::newRow("A") << "A" << false;
        QTest::newRow("Hello") << "Hello" << false;
        // Only the first word decides. 42 has no capital to keep, and the acronym behind it does
        // not count.
        QTest::newRow("digits first") << "42 NASA" << false;
        // These are two Greek capital epsilons, so the check has to go by Unicode case and not by
        // A to Z.
        QTest::newRow("Greek acronym") << "\u0395\u0395 rules" << true;
    }

    void keepsCapital()
    {
        QFETCH(QString, words);
        QFETCH(bool, keeps);
        QCOMPARE(SpokenInsertion::keepsCapital(words), keeps);
    }

    void dictationSilence()
    {
        DictationSilence silence(100);
        // While nothing has been heard the limit is 6 after the start. Reaching it exactly is
        // enough: 100 + 6 = 106.
        QVERIFY(!silence.shouldStop(105.9));
        QVERIFY(silence.shouldStop(106));

        // Once something is heard, the limit is 3 after the last sound: 102 + 3 = 105, earlier
        // than the 106 that applied before.
        silence.heard(102);
        QVERIFY(!silence.shouldStop(104.9));
        QVERIFY(silence.shouldStop(105));

        silence.heard(110);
        // A report with an earlier time must not pull the last heard time back, or the dictation
        // could stop too soon.
        silence.heard(108);
        QCOMPARE(silence.lastHeardAt, 110.0);

        DictationSilence talking(100);
        // A sound at every full unit of time never leaves a gap of 3, so nothing stops the
        // dictation up to 219.5.
        for (double t = 100; t < 220; t += 1) {
            talking.heard(t);
            QVERIFY(!talking.shouldStop(t + 0.5));
        }
        // At 120 after the start the dictation ends even though something was heard at that very
        // moment.
        talking.heard(220);
        QVERIFY(talking.shouldStop(220));
    }

    void dictationSilenceEquality()
    {
        // Expected values written out field by field rather than made by the constructor under test.
        DictationSilence started;
        // Only the start is filled in, so the comparison also requires that a new object has no
        // last heard time.
        started.startedAt = 5;
        QCOMPARE(DictationSilence(5), started);
        // The negated == is deliberate, since the operator itself is under test. Across these
        // checks a difference in either field has to make two objects unequal.
        QVERIFY(!(DictationSilence(4) == started));

        DictationSilence heard(5);
        heard.heard(6);
        DictationSilence expected;
        expected.startedAt = 5;
        expected.lastHeardAt = 6.0;
        QCOMPARE(heard, expected);
        QVERIFY(!(heard == started)); // heard against never heard
        expected.lastHeardAt = 7.0;
        QVERIFY(!(heard == expected)); // heard at another time
    }
};

QTEST_GUILESS_MAIN(NoteTextTest)
#include "tst_notetext.moc"
