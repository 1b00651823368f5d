#include "Framewright/Notes/DictationBackend.h"
#include "Framewright/Notes/NoteDictation.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// Real speech from Debian's pocketsphinx-testdata: "go forward ten meters", 16 kHz mono 16-bit.
const QString recording = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

using State = NoteDictation::State;

QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Our record streams on the server now.
int recordStreams()
{
    return int(pactl({ QStringLiteral("list"), QStringLiteral("source-outputs") })
                   .count(QLatin1String("application.name = \"Lumatrope\"")));
}

// Plays the recording into the sink whose monitor feeds the harness's microphone "fw_mic".
bool speakIntoTheMicrophone()
{
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"),
        { QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
            QStringLiteral("--channels=1"), QStringLiteral("--device=fw_mic_sink"), recording });
    return paplay.waitForFinished(20000) && paplay.exitCode() == 0;
}

struct Heard
{
    QStringList partials;
    QStringList finals;
    explicit Heard(NoteDictation &dictation)
    {
        QObject::connect(&dictation, &NoteDictation::textRecognized,
            [this](const QString &text, bool isFinal) { (isFinal ? finals : partials) << text; });
    }
};

} // namespace

class NoteDictationDesktopTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DictationService> service;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(recording), "pocketsphinx-testdata is missing: run scripts/install-deps");
        QVERIFY2(!pactl({ QStringLiteral("info") }).isEmpty(), "no PulseAudio: run under Tests/harness/run-desktop");
    }
    void init() { service = std::make_unique<DictationService>(); }
    void cleanup()
    {
        service.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void speechIntoTheMicrophoneBecomesText()
    {
        NoteDictation dictation(*service);
        QVERIFY2(dictation.isSupported(), "the test runs in an English or C locale");
        Heard heard(dictation);
        dictation.start();
        QTRY_COMPARE_WITH_TIMEOUT(dictation.state(), State::listening(), 30000);
        QCOMPARE(recordStreams(), 1);
        QVERIFY(speakIntoTheMicrophone());
        // It stops by itself a few seconds after the last words, keeping them.
        QTRY_COMPARE_WITH_TIMEOUT(dictation.state(), State::idle(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!heard.finals.isEmpty(), 10000);
        QVERIFY(!heard.partials.isEmpty());
        const QStringList words = heard.finals.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const char *word : { "forward", "ten", "meters" })
            QVERIFY2(words.contains(QLatin1String(word)), qPrintable(heard.finals.join(QLatin1Char('|'))));
        QTRY_COMPARE_WITH_TIMEOUT(recordStreams(), 0, 5000);
    }

    void aMonitorIsNoMicrophone()
    {
        pactl({ QStringLiteral("set-default-source"), QStringLiteral("fw_null.monitor") });
        NoteDictation dictation(*service);
        dictation.start();
        QTRY_COMPARE_WITH_TIMEOUT(
            dictation.state(), State::failed(dictationErrorMessage(DictationError::noMicrophone)), 30000);
        pactl({ QStringLiteral("set-default-source"), QStringLiteral("fw_mic") });
        QCOMPARE(recordStreams(), 0);
        QCOMPARE(service->listener(), nullptr);
    }

    void aControllerDestroyedWhileListeningLeavesNoStream()
    {
        auto dictation = std::make_unique<NoteDictation>(*service);
        dictation->start();
        QTRY_COMPARE_WITH_TIMEOUT(dictation->state(), State::listening(), 30000);
        QCOMPARE(recordStreams(), 1);
        dictation.reset();
        QTRY_COMPARE_WITH_TIMEOUT(recordStreams(), 0, 5000);
    }

    // Last: it ends the harness's sound server.
    void theSoundServerGoingAwayEndsWithAMessage()
    {
        NoteDictation dictation(*service);
        dictation.start();
        QTRY_COMPARE_WITH_TIMEOUT(dictation.state(), State::listening(), 30000);
        pactl({ QStringLiteral("exit") });
        QTRY_COMPARE_WITH_TIMEOUT(dictation.state().kind(), State::Kind::failed, 10000);
        QVERIFY(dictation.state().message().startsWith(NoteDictation::lostMicrophoneMessage({})));
        QVERIFY(!dictation.isActive());
        QCOMPARE(service->listener(), nullptr);
        // A new start fails cleanly without a server.
        dictation.start();
        QTRY_COMPARE_WITH_TIMEOUT(dictation.state().kind(), State::Kind::failed, 30000);
    }
};

QTEST_MAIN(NoteDictationDesktopTest)
#include "tst_notedictation_desktop.moc"
