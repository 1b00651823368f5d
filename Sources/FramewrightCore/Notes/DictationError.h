#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The errors of note dictation. Each has a message that tells the user what still works.
enum class DictationError { unsupportedLanguage, noMicrophone, speechRecognitionOff, notReady };

// Worked out at every call, because the unsupported-language message names the locale's language.
QString dictationErrorMessage(DictationError error, const QLocale &locale = QLocale());

// The locale's language in that language's own words ("Deutsch" for German), or "your language" when
// it has no code or no name.
QString dictationLanguageName(const QLocale &locale);

// The speech model on this computer understands English only; the C and POSIX locales count as English.
bool dictationSupportsLanguage(const QLocale &locale);

// Why a dictation could not start, or stopped: one of the known errors, the sound server refusing the
// microphone, or any other error with its description.
class DictationFailure
{
public:
    DictationFailure() = default;
    DictationFailure(DictationError error) : m_error(error) { }
    static DictationFailure microphoneRefused();
    static DictationFailure other(const QString &description);

    std::optional<DictationError> error() const { return m_error; }
    bool isMicrophoneRefused() const { return m_microphoneRefused; }
    QString description() const { return m_description; }

    friend bool operator==(const DictationFailure &, const DictationFailure &) = default;

private:
    std::optional<DictationError> m_error;
    bool m_microphoneRefused = false;
    QString m_description;
};
