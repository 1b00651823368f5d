#include "DictationFakes.h"
#include "Framewright/Notes/DictationBackend.h"
#include "Framewright/Notes/NoteDictation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

using State = NoteDictation::State;

struct Heard
{
    QStringList texts; // "text" partial, "text!" final
    explicit Heard(NoteDictation &dictation)
    {
        QObject::connect(&dictation, &NoteDictation::textRecognized,
            [this](const QString &text, bool isFinal) { texts << (isFinal ? text + QLatin1Char('!') : text); });
    }
};

} // namespace

class NoteDictationTest : public QObject
{
    Q_OBJECT

    FakeBackend *backend = nullptr;
    std::unique_ptr<DictationService> service;

    FakeEngine *lastEngine() const { return backend->engines.empty() ? nullptr : backend->engines.back().data(); }
    FakeMicrophone *lastMicrophone() const
    {
        return backend->microphones.empty() ? nullptr : backend->microphones.back().data();
    }

    // Starts a dictation and brings it to listening through the fakes.
    bool listen(NoteDictation &dictation)
    {
        const size_t engines = backend->engines.size();
        dictation.start();
        if (!QTest::qWaitFor([&] { return backend->engines.size() > engines; }, 2000))
            return false;
        emit lastEngine()->started();
        if (!lastMicrophone() || lastMicrophone()->starts != 1 || !lastMicrophone()->handler)
            return false;
        emit lastMicrophone()->started();
        return dictation.state() == State::listening();
    }

private Q_SLOTS:
    void init()
    {
        auto fake = std::make_unique<FakeBackend>();
        backend = fake.get();
        service = std::make_unique<DictationService>(std::move(fake));
    }
    void cleanup()
    {
        service.reset();
        // Engines handed off delete themselves once they have finished.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startGoesThroughStartingToListening()
    {
        NoteDictation dictation(*service);
        QSignalSpy starting(&dictation, &NoteDictation::dictationStarting);
        QSignalSpy states(&dictation, &NoteDictation::stateChanged);
        dictation.start();
        QCOMPARE(dictation.state(), State::starting());
        QCOMPARE(starting.size(), 1);
        QVERIFY(dictation.isActive());
        QCOMPARE(service->listener(), &dictation);
        // A second start while starting changes nothing.
        dictation.start();
        QCOMPARE(starting.size(), 1);
        QTRY_VERIFY(lastEngine());
        QCOMPARE(lastEngine()->starts, 1);
        emit lastEngine()->started();
        QVERIFY(lastMicrophone());
        emit lastMicrophone()->started();
        QCOMPARE(dictation.state(), State::listening());
        QCOMPARE(states.size(), 2);
        QCOMPARE(backend->engines.size(), size_t(1));
    }

    void unsupportedLanguageStartsNothing()
    {
        backend->supported = false;
        NoteDictation dictation(*service);
        QSignalSpy starting(&dictation, &NoteDictation::dictationStarting);
        QVERIFY(!dictation.isSupported());
        dictation.start();
        QCOMPARE(dictation.state(), State::idle());
        QCOMPARE(starting.size(), 0);
        QTest::qWait(20);
        QVERIFY(backend->engines.empty());
    }

    void microphoneBuffersAreMeasuredConvertedAndAppended()
    {
        NoteDictation dictation(*service);
        QVERIFY(listen(dictation));
        QSignalSpy levels(&dictation, &NoteDictation::levelChanged);
        // 4096 frames of a 48 kHz stereo tone at -20 dBFS.
        DictationAudioBuffer buffer;
        buffer.format = { 48000, 2, DictationSampleType::float32 };
        buffer.samples.resize(4096 * 2 * 4);
        auto *samples = reinterpret_cast<float *>(buffer.samples.data());
        for (int i = 0; i < 4096 * 2; ++i)
            samples[i] = (i / 2) % 2 ? -0.1f : 0.1f;
        lastMicrophone()->handler(buffer);
        QVERIFY(lastEngine()->appended > 1300);
        QTRY_COMPARE(levels.size(), 1);
        QVERIFY(std::abs(dictation.level() - 0.75) < 1e-3);
        dictation.stop(true);
        QCOMPARE(dictation.level(), 0.0);
    }

    void silenceEndsTheDictation_data()
    {
        QTest::addColumn<QStringList>("script"); // "+s" moves the clock by s seconds, "text"/"text!" are heard
        QTest::addColumn<double>("stopsAfter"); // seconds after the last step; the clock moves there
        QTest::addColumn<bool>("keepsWords");
        QTest::newRow("nothing heard") << QStringList {} << 6.0 << false;
        QTest::newRow("words then a pause") << QStringList { "+1", "hello" } << 3.0 << true;
        QTest::newRow("a repeated partial is no speech") << QStringList { "+1", "hello", "+2", "hello" } << 1.0 << true;
        QTest::newRow("a final like the partial counts")
            << QStringList { "+1", "hello", "+2", "hello!" } << 3.0 << true;
        QTest::newRow("an empty text is not speech") << QStringList { "+2", "" } << 4.0 << false;
        QTest::newRow("two minutes at most")
            << QStringList { "+59", "one", "+59", "one two", "+1", "one two three" } << 1.0 << true;
    }
    void silenceEndsTheDictation()
    {
        QFETCH(QStringList, script);
        QFETCH(double, stopsAfter);
        QFETCH(bool, keepsWords);
        NoteDictation dictation(*service);
        Heard heard(dictation);
        QVERIFY(listen(dictation));
        for (const QString &step : script) {
            if (step.startsWith(QLatin1Char('+')))
                backend->now += step.mid(1).toDouble();
            else if (step.endsWith(QLatin1Char('!')))
                lastEngine()->say(step.chopped(1), true);
            else
                lastEngine()->say(step, false);
        }
        QStringList said;
        for (const QString &step : script) {
            if (!step.startsWith(QLatin1Char('+')))
                said << step;
        }
        QCOMPARE(heard.texts, said);
        // Just before the limit the timer lets it run; at the limit it stops.
        backend->now += stopsAfter - 0.1;
        QTest::qWait(400);
        QCOMPARE(dictation.state(), State::listening());
        backend->now += 0.1;
        QTRY_COMPARE_WITH_TIMEOUT(dictation.state(), State::idle(), 1000);
        FakeEngine *engine = backend->engines.back();
        QCOMPARE(engine->finishes, keepsWords ? 1 : 0);
        QCOMPARE(engine->cancels, keepsWords ? 0 : 1);
        QCOMPARE(backend->microphoneStops, 1);
        QCOMPARE(service->listener(), nullptr);
    }

    void wordsStillArriveWhileTheEngineFinishes()
    {
        NoteDictation dictation(*service);
        Heard heard(dictation);
        QVERIFY(listen(dictation));
        QPointer<FakeEngine> engine = lastEngine();
        engine->say(QStringLiteral("go forward"), false);
        dictation.stop(true);
        QCOMPARE(dictation.state(), State::idle());
        QCOMPARE(engine->finishes, 1);
        engine->say(QStringLiteral("go forward ten meters"), true);
        QCOMPARE(heard.texts, QStringList({ "go forward", "go forward ten meters!" }));
        // Once finished it goes by itself.
        emit engine->finished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!engine);
    }

    void stoppingWithoutWordsSilencesTheEngine()
    {
        NoteDictation dictation(*service);
        Heard heard(dictation);
        QVERIFY(listen(dictation));
        QPointer<FakeEngine> engine = lastEngine();
        engine->say(QStringLiteral("go"), false);
        dictation.stop(false);
        QCOMPARE(engine->cancels, 1);
        engine->say(QStringLiteral("go forward"), true);
        QCOMPARE(heard.texts, QStringList({ "go" }));
    }

    void oneListenerInTheProcess()
    {
        NoteDictation first(*service);
        NoteDictation second(*service);
        Heard heardFirst(first);
        Heard heardSecond(second);
        QVERIFY(listen(first));
        QPointer<FakeEngine> firstEngine = lastEngine();
        firstEngine->say(QStringLiteral("note a"), false);
        second.start();
        QCOMPARE(first.state(), State::idle());
        QCOMPARE(second.state(), State::starting());
        QCOMPARE(service->listener(), &second);
        QCOMPARE(firstEngine->finishes, 1);
        QCOMPARE(backend->microphoneStops, 1);
        // The first note still gets its last words; the second hears none of them.
        firstEngine->say(QStringLiteral("note a"), true);
        QCOMPARE(heardFirst.texts, QStringList({ "note a", "note a!" }));
        QVERIFY(heardSecond.texts.isEmpty());
        // The first one's late stop does not free the second one's slot.
        first.stop(true);
        QCOMPARE(service->listener(), &second);
    }

    void staleStepsOnlyCancelTheirEngine()
    {
        NoteDictation dictation(*service);
        dictation.start();
        QTRY_VERIFY(lastEngine());
        QPointer<FakeEngine> engine = lastEngine();
        dictation.stop(true);
        QCOMPARE(dictation.state(), State::idle());
        // The engine of a stopped start is cancelled, never finished, and its late start does nothing.
        QCOMPARE(engine->cancels, 1);
        QCOMPARE(engine->finishes, 0);
        emit engine->started();
        QVERIFY(backend->microphones.empty());
        QCOMPARE(dictation.state(), State::idle());

        // Stopped while the microphone was starting: the microphone stops, the state stays idle.
        dictation.start();
        QTRY_COMPARE(backend->engines.size(), size_t(2));
        emit lastEngine()->started();
        dictation.stop(false);
        QCOMPARE(backend->microphoneStops, 1);
        QCOMPARE(dictation.state(), State::idle());
    }

    void stopBeforeTheBeginStepMakesNoEngine()
    {
        NoteDictation dictation(*service);
        dictation.start();
        dictation.stop(true);
        QTest::qWait(20);
        QVERIFY(backend->engines.empty());
        QCOMPARE(dictation.state(), State::idle());
    }

    void failures_data()
    {
        QTest::addColumn<bool>("fromMicrophone");
        QTest::addColumn<DictationFailure>("failure");
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("microphoneIsOff");
        QTest::newRow("model missing") << false << DictationFailure(DictationError::notReady)
                                       << State::failed(dictationErrorMessage(DictationError::notReady)) << false;
        QTest::newRow("language") << false << DictationFailure(DictationError::unsupportedLanguage)
                                  << State::failed(dictationErrorMessage(DictationError::unsupportedLanguage)) << false;
        QTest::newRow("recognition off") << false << DictationFailure(DictationError::speechRecognitionOff)
                                         << State::denied(NoteDictation::Access::speechRecognition) << false;
        QTest::newRow("engine, other") << false << DictationFailure::other(QStringLiteral("Out of memory"))
                                       << State::failed(QStringLiteral("Lumatrope couldn't start listening. You can "
                                                                       "still type the note.\nOut of memory"))
                                       << false;
        QTest::newRow("no microphone") << true << DictationFailure(DictationError::noMicrophone)
                                       << State::failed(
                                              QStringLiteral("No microphone found. Connect one, or type the note."))
                                       << false;
        QTest::newRow("refused") << true << DictationFailure::microphoneRefused()
                                 << State::denied(NoteDictation::Access::microphone) << true;
        QTest::newRow("server gone") << true << DictationFailure::other(QStringLiteral("Connection refused"))
                                     << State::failed(
                                            NoteDictation::startFailureMessage(QStringLiteral("Connection refused")))
                                     << false;
    }
    void failures()
    {
        QFETCH(bool, fromMicrophone);
        QFETCH(DictationFailure, failure);
        QFETCH(State, state);
        QFETCH(bool, microphoneIsOff);
        NoteDictation dictation(*service);
        dictation.start();
        QTRY_VERIFY(lastEngine());
        QPointer<FakeEngine> engine = lastEngine();
        if (fromMicrophone) {
            emit engine->started();
            emit lastMicrophone()->failed(failure);
            QCOMPARE(backend->microphoneStops, 1);
        } else {
            emit engine->failed(failure);
        }
        QCOMPARE(dictation.state(), state);
        QCOMPARE(dictation.microphoneIsOff(), microphoneIsOff);
        QVERIFY(!dictation.isActive());
        QCOMPARE(engine->cancels, 1);
        QCOMPARE(service->listener(), nullptr);
        QCOMPARE(dictation.level(), 0.0);
        // A failed dictation can start again at once, and the line can be dismissed.
        dictation.dismiss();
        QCOMPARE(dictation.state(), State::idle());
        dictation.start();
        QCOMPARE(dictation.state(), State::starting());
    }

    void losingTheMicrophoneWhileListeningKeepsTheWords()
    {
        NoteDictation dictation(*service);
        Heard heard(dictation);
        QVERIFY(listen(dictation));
        QPointer<FakeEngine> engine = lastEngine();
        engine->say(QStringLiteral("hello"), false);
        emit lastMicrophone()->failed(DictationFailure::other(QStringLiteral("Connection terminated")));
        QCOMPARE(dictation.state(),
            State::failed(NoteDictation::lostMicrophoneMessage(QStringLiteral("Connection terminated"))));
        QCOMPARE(engine->finishes, 1);
        engine->say(QStringLiteral("hello there"), true);
        QCOMPARE(heard.texts, QStringList({ "hello", "hello there!" }));
        QCOMPARE(service->listener(), nullptr);
    }

    void aControllerDestroyedWhileListeningLetsGo()
    {
        auto dictation = std::make_unique<NoteDictation>(*service);
        QVERIFY(listen(*dictation));
        QPointer<FakeEngine> engine = lastEngine();
        QPointer<FakeMicrophone> microphone = lastMicrophone();
        dictation.reset();
        QCOMPARE(backend->microphoneStops, 1);
        QVERIFY(!microphone || !microphone->handler);
        QCOMPARE(engine->cancels, 1);
        QCOMPARE(service->listener(), nullptr);
    }

    void refusedMicrophoneClearsWhenTheProgramComesBack()
    {
        NoteDictation dictation(*service);
        dictation.start();
        QTRY_VERIFY(lastEngine());
        emit lastEngine()->started();
        emit lastMicrophone()->failed(DictationFailure::microphoneRefused());
        QVERIFY(dictation.microphoneIsOff());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(dictation.state(), State::idle());
        QVERIFY(!dictation.microphoneIsOff());
    }

    void settingsGoToTheBackend()
    {
        NoteDictation dictation(*service);
        QVERIFY(dictation.canOpenSystemSettings());
        dictation.openSystemSettings();
        QCOMPARE(backend->soundSettingsOpened, 1);
    }
};

QTEST_MAIN(NoteDictationTest)
#include "tst_notedictation.moc"
