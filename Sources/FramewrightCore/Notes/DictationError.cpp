#include "FramewrightCore/Notes/DictationError.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

QString dictationLanguageName(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QStringLiteral("your language");
    const QByteArray code = QLocale::languageToCode(language).toLatin1();
    if (code.isEmpty())
        return QStringLiteral("your language");
    // ICU names a language in any other language; asking the language itself gives the user's own word.
    const icu::Locale languageOnly(code.constData());
    icu::UnicodeString name;
    languageOnly.getDisplayLanguage(languageOnly, name);
    // ICU falls back to the bare code when it knows no name.
    if (name.isEmpty() || name == icu::UnicodeString(code.constData()))
        return QStringLiteral("your language");
    return QString(reinterpret_cast<const QChar *>(name.getBuffer()), name.length());
}

bool dictationSupportsLanguage(const QLocale &locale)
{
    return locale.language() == QLocale::English || locale.language() == QLocale::C;
}

QString dictationErrorMessage(DictationError error, const QLocale &locale)
{
    switch (error) {
    case DictationError::unsupportedLanguage:
        return QStringLiteral("This computer can't turn %1 speech into text by itself, so speaking a note is off. "
                              "You can still type it.")
            .arg(dictationLanguageName(locale));
    case DictationError::noMicrophone:
        return QStringLiteral("No microphone found. Connect one, or type the note.");
    case DictationError::speechRecognitionOff:
        return QStringLiteral("Speech recognition is off for Lumatrope.");
    case DictationError::notReady:
        return QStringLiteral("Lumatrope couldn't get speech recognition ready. Install the pocketsphinx-en-us "
                              "package, then try again.");
    }
    return {};
}

DictationFailure DictationFailure::microphoneRefused()
{
    DictationFailure failure;
    failure.m_microphoneRefused = true;
    return failure;
}

DictationFailure DictationFailure::other(const QString &description)
{
    DictationFailure failure;
    failure.m_description = description;
    return failure;
}
