#include "Framewright/Shell/InterfaceSound.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Audio/PulseSoundPlayer.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QtEndian>

using Sound = InterfaceSound::Sound;

namespace {

int peak(const QByteArray &samples)
{
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2)
        loudest = qMax(loudest,
            std::abs(int(qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(samples.constData() + i)))));
    return loudest;
}

} // namespace

class InterfaceSoundDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theShutterReachesTheSpeakers()
    {
        IsolatedEnvironment env;
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        preferences.registerDefaults({ { InterfaceSound::settingKey, true } });
        InterfaceSound sounds(preferences);

        QProcess recorder;
        recorder.start(QStringLiteral("parec"),
            { QStringLiteral("-d"), QStringLiteral("fw_null.monitor"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10") });
        QVERIFY(recorder.waitForStarted());
        QByteArray recorded;
        auto drain = [&] { recorded += recorder.readAllStandardOutput(); };
        QTRY_VERIFY_WITH_TIMEOUT((drain(), recorded.size() > 4800), 10000);
        QCOMPARE(peak(recorded), 0);

        sounds.play(Sound::shutter);
        QTRY_VERIFY_WITH_TIMEOUT((drain(), peak(recorded) > 3000), 10000);
        QCOMPARE(sounds.player().startedCount(int(Sound::shutter)), 1);
        recorder.kill();
        recorder.waitForFinished();
    }

    void theSettingSilencesEverySound()
    {
        IsolatedEnvironment env;
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        preferences.registerDefaults({ { InterfaceSound::settingKey, true } });
        InterfaceSound sounds(preferences);
        QTRY_VERIFY_WITH_TIMEOUT(sounds.player().isConnected(), 10000);

        preferences.set(InterfaceSound::settingKey, false);
        for (Sound sound : { Sound::shutter, Sound::delete_, Sound::recordStart, Sound::recordPause })
            sounds.play(sound);
        // A value that is not a Boolean does not count as on either.
        preferences.set(InterfaceSound::settingKey, QStringLiteral("true"));
        sounds.play(Sound::shutter);
        preferences.set(InterfaceSound::settingKey, true);
        sounds.play(Sound::recordStop);
        QTRY_COMPARE_WITH_TIMEOUT(sounds.player().startedCount(int(Sound::recordStop)), 1, 10000);
        for (Sound sound : { Sound::shutter, Sound::delete_, Sound::recordStart, Sound::recordPause })
            QCOMPARE(sounds.player().startedCount(int(sound)), 0);
    }
};

QTEST_MAIN(InterfaceSoundDesktopTest)
#include "tst_interfacesound_desktop.moc"
