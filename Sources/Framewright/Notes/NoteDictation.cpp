#include "Framewright/Notes/NoteDictation.h"

#include "Framewright/Notes/DictationBackend.h"
#include "Platform/Audio/DictationConverter.h"
#include "Platform/Audio/DictationMeter.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMetaObject>

namespace {

constexpr int silenceTickMs = 250;

// What the capture thread works with for one run; it never touches the controller's fields.
struct AudioPath
{
    AudioPath(DictationAudioFormat format, DictationEngine *engine, const DictationBackend *clock)
        : converter(format), engine(engine), clock(clock)
    { }

    DictationMeter meter;
    DictationConverter converter;
    DictationEngine *engine;
    const DictationBackend *clock;
};

} // namespace

NoteDictation::State NoteDictation::State::denied(Access access)
{
    State state(Kind::denied);
    state.m_access = access;
    return state;
}

NoteDictation::State NoteDictation::State::failed(const QString &message)
{
    State state(Kind::failed);
    state.m_message = message;
    return state;
}

NoteDictation::NoteDictation(DictationService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_backend(service.backend())
    , m_supported(service.backend().supportsCurrentLanguage())
{
    m_timer.setInterval(silenceTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NoteDictation::tick);
    // There is no per-application microphone permission to read again: coming back after the user
    // changed the sound settings clears a refusal, and the next start asks the server afresh.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive || m_state != State::denied(Access::microphone))
                return;
            setMicrophoneIsOff(false);
            setState(State::idle());
        });
    }
}

NoteDictation::~NoteDictation()
{
    // The microphone's thread would go on feeding a freed engine and posting to a freed controller.
    if (isActive() || m_engine || m_source)
        tearDown(false);
    releaseSlot();
}

QString NoteDictation::helpTip()
{
    return QStringLiteral("Speak the note in English. It's turned into text on this computer, without punctuation; "
                          "the sound isn't kept.");
}

QString NoteDictation::unsupportedLanguageMessage()
{
    return dictationErrorMessage(DictationError::unsupportedLanguage, QLocale::system());
}

QString NoteDictation::listeningLine()
{
    return QStringLiteral("Listening (English, no punctuation). Pause or click the microphone to stop.");
}

QString NoteDictation::startFailureMessage(const QString &description)
{
    return QStringLiteral("Lumatrope couldn't start listening. You can still type the note.\n") + description;
}

QString NoteDictation::lostMicrophoneMessage(const QString &description)
{
    return QStringLiteral("Lumatrope stopped listening. You can still type the note.\n") + description;
}

void NoteDictation::start()
{
    if (isActive() || !m_supported)
        return;
    if (NoteDictation *other = m_service.listener(); other && other != this)
        other->stop(true);
    m_service.setListener(this);
    const qint64 run = ++m_run;
    setState(State::starting());
    emit dictationStarting();
    QMetaObject::invokeMethod(
        this, [this, run] { begin(run); }, Qt::QueuedConnection);
}

void NoteDictation::begin(qint64 run)
{
    if (!isCurrent(run))
        return;
    // No per-application permission exists here: the microphone counts as allowed until the sound
    // server refuses it.
    setMicrophoneIsOff(false);
    m_engine = m_backend.makeEngine();
    DictationEngine *engine = m_engine.get();
    connect(engine, &DictationEngine::started, this, [this, run] { engineStarted(run); });
    connect(engine, &DictationEngine::failed, this,
        [this, run](const DictationFailure &failure) { failedToListen(run, failure); });
    connect(engine, &DictationEngine::textRecognized, this, &NoteDictation::heard);
    engine->start();
}

void NoteDictation::engineStarted(qint64 run)
{
    if (!isCurrent(run) || !m_engine)
        return;
    auto path = std::make_shared<AudioPath>(m_engine->format(), m_engine.get(), &m_backend);
    m_source = m_backend.makeMicrophone();
    connect(m_source.get(), &DictationAudioSource::started, this, [this, run] { microphoneStarted(run); });
    connect(m_source.get(), &DictationAudioSource::failed, this,
        [this, run](const DictationFailure &failure) { microphoneFailed(run, failure); });
    // The controller stops the source before the engine or itself goes, so the path's engine and the
    // controller as the receiver of levels outlive every call of the handler.
    m_source->start([path, receiver = this, run](const DictationAudioBuffer &buffer) {
        if (const auto level = path->meter.measure(buffer, path->clock->uptime())) {
            QMetaObject::invokeMethod(
                receiver,
                [receiver, run, value = *level] {
                    if (receiver->isCurrent(run) && receiver->m_state == State::listening())
                        receiver->setLevel(value);
                },
                Qt::QueuedConnection);
        }
        if (const auto converted = path->converter.convert(buffer))
            path->engine->append(*converted);
    });
}

void NoteDictation::microphoneStarted(qint64 run)
{
    if (!isCurrent(run) || !m_engine || !m_source)
        return;
    m_lastWords.clear();
    m_heardWords = false;
    m_silence = DictationSilence(m_backend.uptime());
    m_timer.start();
    setState(State::listening());
}

void NoteDictation::microphoneFailed(qint64 run, const DictationFailure &failure)
{
    if (isCurrent(run) && m_state == State::listening() && !failure.isMicrophoneRefused()) {
        // The sound server went away mid-sentence: the words so far stay, the line says what happened.
        const QString description = failure.error() ? dictationErrorMessage(*failure.error()) : failure.description();
        stop(true);
        setState(State::failed(lostMicrophoneMessage(description)));
        return;
    }
    failedToListen(run, failure);
}

void NoteDictation::failedToListen(qint64 run, const DictationFailure &failure)
{
    if (failure.isMicrophoneRefused())
        setMicrophoneIsOff(true);
    if (!isCurrent(run))
        return;
    tearDown(false);
    if (failure.isMicrophoneRefused()) {
        setState(State::denied(Access::microphone));
    } else if (failure.error() == DictationError::speechRecognitionOff) {
        setState(State::denied(Access::speechRecognition));
    } else if (failure.error()) {
        setState(State::failed(dictationErrorMessage(*failure.error())));
    } else {
        setState(State::failed(startFailureMessage(failure.description())));
    }
    releaseSlot();
}

void NoteDictation::heard(const QString &text, bool isFinal)
{
    // A repeated partial is passed on but is no sign of speech.
    if (isFinal || text != m_lastWords) {
        m_lastWords = isFinal ? QString() : text;
        if (!text.isEmpty()) {
            if (m_silence)
                m_silence->heard(m_backend.uptime());
            m_heardWords = true;
        }
    }
    emit textRecognized(text, isFinal);
}

void NoteDictation::tick()
{
    if (!m_silence)
        return;
    if (m_silence->shouldStop(m_backend.uptime()))
        stop(m_heardWords);
}

void NoteDictation::stop(bool keepingLastWords)
{
    if (!isActive())
        return;
    tearDown(keepingLastWords);
    setState(State::idle());
    releaseSlot();
}

void NoteDictation::dismiss()
{
    if (m_state.kind() == State::Kind::denied || m_state.kind() == State::Kind::failed)
        setState(State::idle());
}

void NoteDictation::tearDown(bool keepingLastWords)
{
    // Before audio flowed there are no words to keep: an engine still starting is cancelled.
    const bool finishEngine = keepingLastWords && m_state == State::listening();
    ++m_run;
    m_timer.stop();
    if (m_source) {
        // Its failure may be what brought us here: it goes once its signal has returned.
        DictationAudioSource *source = m_source.release();
        source->stop();
        disconnect(source, nullptr, this, nullptr);
        source->deleteLater();
    }
    setLevel(0);
    m_silence.reset();
    if (!m_engine)
        return;
    // The engine winds down on its own and deletes itself; only a finishing one still talks to us.
    DictationEngine *engine = m_engine.release();
    disconnect(engine, nullptr, this, nullptr);
    connect(engine, &DictationEngine::finished, engine, &QObject::deleteLater);
    if (finishEngine) {
        connect(engine, &DictationEngine::textRecognized, this, &NoteDictation::heard);
        engine->finish();
    } else {
        engine->cancel();
    }
}

void NoteDictation::releaseSlot()
{
    if (m_service.listener() == this)
        m_service.setListener(nullptr);
}

bool NoteDictation::canOpenSystemSettings() const
{
    return m_backend.canOpenSoundSettings();
}

void NoteDictation::openSystemSettings()
{
    m_backend.openSoundSettings();
}

void NoteDictation::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(m_state);
}

void NoteDictation::setLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    emit levelChanged(level);
}

void NoteDictation::setMicrophoneIsOff(bool off)
{
    if (m_microphoneIsOff == off)
        return;
    m_microphoneIsOff = off;
    emit microphoneIsOffChanged(off);
}
