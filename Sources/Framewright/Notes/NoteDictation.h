#pragma once

#include "FramewrightCore/Notes/DictationError.h"
#include "FramewrightCore/Notes/DictationSilence.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class DictationAudioSource;
class DictationBackend;
class DictationEngine;
class DictationService;

// Turns speech into note text on this computer, for one note field: starts the engine and the
// microphone, hands every recognised text on, reports the input level, and stops by itself after a
// stretch of silence or after two minutes. Only one controller of the process listens at a time:
// starting one stops the other, keeping its words. GUI thread only.
class NoteDictation : public QObject
{
    Q_OBJECT

public:
    enum class Access { microphone, speechRecognition };

    // Where dictation stands. A failed state's message is the whole status line.
    class State
    {
    public:
        enum class Kind { idle, starting, preparing, listening, denied, failed };

        State() = default;
        static State idle() { return State(Kind::idle); }
        static State starting() { return State(Kind::starting); }
        static State preparing() { return State(Kind::preparing); }
        static State listening() { return State(Kind::listening); }
        static State denied(Access access);
        static State failed(const QString &message);

        Kind kind() const { return m_kind; }
        Access access() const { return m_access; }
        QString message() const { return m_message; }
        bool isActive() const
        {
            return m_kind == Kind::starting || m_kind == Kind::preparing || m_kind == Kind::listening;
        }

        friend bool operator==(const State &, const State &) = default;

    private:
        explicit State(Kind kind) : m_kind(kind) { }
        Kind m_kind = Kind::idle;
        Access m_access = Access::microphone;
        QString m_message;
    };

    explicit NoteDictation(DictationService &service, QObject *parent = nullptr);
    // A controller that goes while it listens stops the microphone and cancels its engine.
    ~NoteDictation() override;

    State state() const { return m_state; }
    bool isActive() const { return m_state.isActive(); }
    // The input level while listening, 0 … 1; 0 otherwise.
    double level() const { return m_level; }
    // The sound server refused the microphone.
    bool microphoneIsOff() const { return m_microphoneIsOff; }
    // Whether speech of the current language can be turned into text here; start() does nothing otherwise.
    bool isSupported() const { return m_supported; }

    // Begins a dictation and answers at once; nothing while one is active or the language is unsupported.
    void start();
    // Ends the active dictation at once. Keeping the words, the engine still delivers what it holds;
    // otherwise nothing more arrives.
    void stop(bool keepingLastWords);
    // The status line's dismissal of a denied or failed message.
    void dismiss();

    // Whether the desktop has sound settings to send the user to.
    bool canOpenSystemSettings() const;
    void openSystemSettings();

    static QString helpTip();
    // What the field says while isSupported() is false: the user's language, named in that language.
    static QString unsupportedLanguageMessage();
    static QString listeningLine();
    static QString startFailureMessage(const QString &description);
    static QString lostMicrophoneMessage(const QString &description);

Q_SIGNALS:
    void stateChanged(const NoteDictation::State &state);
    void levelChanged(double level);
    void microphoneIsOffChanged(bool off);
    // At the start of every dictation, before anything is asked of the system.
    void dictationStarting();
    // Every partial and final text of the engine, unchanged.
    void textRecognized(const QString &text, bool isFinal);

private:
    bool isCurrent(qint64 run) const { return run == m_run; }
    void begin(qint64 run);
    void engineStarted(qint64 run);
    void microphoneStarted(qint64 run);
    void failedToListen(qint64 run, const DictationFailure &failure);
    void microphoneFailed(qint64 run, const DictationFailure &failure);
    void heard(const QString &text, bool isFinal);
    void tick();
    // Makes every step of the running dictation stale and lets go of its timer, microphone and engine.
    void tearDown(bool keepingLastWords);
    void releaseSlot();
    void setState(const State &state);
    void setLevel(double level);
    void setMicrophoneIsOff(bool off);

    DictationService &m_service;
    DictationBackend &m_backend;
    State m_state;
    double m_level = 0;
    bool m_microphoneIsOff = false;
    bool m_supported = true;
    qint64 m_run = 0;
    std::unique_ptr<DictationEngine> m_engine;
    std::unique_ptr<DictationAudioSource> m_source;
    std::optional<DictationSilence> m_silence;
    QString m_lastWords;
    bool m_heardWords = false;
    QTimer m_timer;
};
