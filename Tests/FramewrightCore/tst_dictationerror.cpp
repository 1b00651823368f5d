/*
 * Checks how dictation reports what it can't do: the language name put into a message, the full
 * message for an error and a locale, the test for a supported language, and the comparison of
 * failures. The first three are data-driven, with a locale in each row. The language name checked
 * first reappears inside the unsupported-language messages, so a change to it shows up in both
 * tests.
 */
#include "FramewrightCore/Notes/DictationError.h"

#include <QTest>

class DictationErrorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void languageNameInTheUsersOwnLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("English") << QLocale(QStringLiteral("en_US")) << QStringLiteral("English");
        // The region is left out of the name: en_GB gives plain "English", and fr_CA below gives
        // "français" without mention of Canada.
        QTest::newRow("British") << QLocale(QStringLiteral("en_GB")) << QStringLiteral("English");
        QTest::newRow("German") << QLocale(QStringLiteral("de_DE")) << QStringLiteral("Deutsch");
        QTest::newRow("French") << QLocale(QStringLiteral("fr_CA")) << QStringLiteral("français");
        QTest::newRow("Japanese") << QLocale(QStringLiteral("ja_JP")) << QStringLiteral("日本語");
        // The C locale has no language of its own to name, so a phrase that still reads within a
        // sentence takes its place.
        QTest::newRow("C") << QLocale::c() << QStringLiteral("your language");
    }
    void languageNameInTheUsersOwnLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        QCOMPARE(dictationLanguageName(locale), name);
    }

    // The texts are compared word for word, so any change of wording has to be made here too. Of
    // these rows, only those for an unsupported language have text that depends on the locale.
    void messages_data()
    {
        QTest::addColumn<DictationError>("error");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("message");
        QTest::newRow("German speech") << DictationError::unsupportedLanguage << QLocale(QStringLiteral("de_DE"))
                                       << QStringLiteral("This computer can't turn Deutsch speech into text by "
                                                         "itself, so speaking a note is off. You can still type it.");
        QTest::newRow("no language") << DictationError::unsupportedLanguage << QLocale::c()
                                     << QStringLiteral("This computer can't turn your language speech into text by "
                                                       "itself, so speaking a note is off. You can still type it.");
        QTest::newRow("no microphone") << DictationError::noMicrophone << QLocale(QStringLiteral("de_DE"))
                                       << QStringLiteral("No microphone found. Connect one, or type the note.");
        QTest::newRow("recognition off") << DictationError::speechRecognitionOff << QLocale::c()
                                         << QStringLiteral("Speech recognition is off for Lumatrope.");
        QTest::newRow("model missing") << DictationError::notReady << QLocale::c()
                                       << QStringLiteral("Lumatrope couldn't get speech recognition ready. Install "
                                                         "the pocketsphinx-en-us package, then try again.");
    }
    void messages()
    {
        QFETCH(DictationError, error);
        QFETCH(QLocale, locale);
        QFETCH(QString, message);
        QCOMPARE(dictationErrorMessage(error, locale), message);
    }

    // The language alone decides, not the region: en_IN passes just as en_US does.
    void onlyEnglishIsSupported_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("supported");
        QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << true;
        QTest::newRow("en_IN") << QLocale(QStringLiteral("en_IN")) << true;
        // C and POSIX name no real language. They count as supported, so a system with no language
        // set isn't refused.
        QTest::newRow("C") << QLocale::c() << true;
        QTest::newRow("POSIX") << QLocale(QStringLiteral("POSIX")) << true;
        QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE")) << false;
        QTest::newRow("pt_BR") << QLocale(QStringLiteral("pt_BR")) << false;
    }
    void onlyEnglishIsSupported()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, supported);
        QCOMPARE(dictationSupportsLanguage(locale), supported);
    }

    // Two failures are equal when they hold the same error, though they are separate objects.
    void failuresCompareByKind()
    {
        QCOMPARE(DictationFailure(DictationError::noMicrophone), DictationFailure(DictationError::noMicrophone));
        QVERIFY(DictationFailure(DictationError::noMicrophone) != DictationFailure(DictationError::notReady));
        QVERIFY(DictationFailure::microphoneRefused().isMicrophoneRefused());
        // A refused microphone is a kind of its own: it carries no DictationError, so callers must
        // ask isMicrophoneRefused() before relying on error().
        QVERIFY(!DictationFailure::microphoneRefused().error());
        QCOMPARE(DictationFailure::other(QStringLiteral("x")).description(), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(DictationErrorTest)
#include "tst_dictationerror.moc"
