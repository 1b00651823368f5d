#include "Framewright/Shell/InterfaceSound.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Audio/PulseSoundPlayer.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/SinkRecorder.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QtEndian>

using Sound = InterfaceSound::Sound;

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

        SinkRecorder recorder;
        QVERIFY(recorder.start());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordedBytes() > 4800, 10000);
        QCOMPARE(recorder.peak(), 0);

        sounds.play(Sound::shutter);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.peak() > 3000, 10000);
        QCOMPARE(sounds.player().startedCount(int(Sound::shutter)), 1);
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
