/*
 * Checks three helpers with made-up input in place of a real desktop: a temporary folder serves as
 * the device folder, a list of inputs as the sound server's answer, and a plain string as the
 * desktop's name. The microphone state is worked out from values passed in, and the settings
 * programs come back as command lines that are compared but not started.
 */
#include "Platform/Permissions/DesktopSettings.h"
#include "Platform/Permissions/PermissionProbes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using MicrophoneInputs = QList<std::pair<QString, bool>>;

// The parts of the permission checks that need no desktop: video devices and the settings programs.
class PermissionPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The steps build on one another in a single folder: empty, then a file of another name, then
    // a video file nobody may read, then the same file made readable. Only the last may count as a
    // device.
    void videoDevices()
    {
        QTemporaryDir dev;
        QVERIFY(!PermissionProbes::hasReadableVideoDevice(dev.path()));
        QFile other(dev.filePath(QStringLiteral("audio0")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(!PermissionProbes::hasReadableVideoDevice(dev.path()));

        // An ordinary file is enough here, so the probe has to go by name and readability and not
        // by the type of the node.
        const QString device = dev.filePath(QStringLiteral("video0"));
        QFile video(device);
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.close();
        ::chmod(QFile::encodeName(device).constData(), 0);
        if (::geteuid() != 0) // root reads whatever the mode says
            QVERIFY(!PermissionProbes::hasReadableVideoDevice(dev.path()));
        ::chmod(QFile::encodeName(device).constData(), 0600);
        QVERIFY(PermissionProbes::hasReadableVideoDevice(dev.path()));
    }

    // What the microphone window says comes from what the sound server lists.
    void microphoneState_data()
    {
        using M = PermissionProbes::Microphone;
        QTest::addColumn<bool>("answered");
        // Each pair is an input's name and whether it is muted.
        QTest::addColumn<MicrophoneInputs>("inputs");
        QTest::addColumn<QString>("defaultSource");
        QTest::addColumn<int>("expected");
        const QString mic = QStringLiteral("alsa_input.usb-mic");
        const QString board = QStringLiteral("alsa_input.pci-analog");
        QTest::newRow("no server") << false << MicrophoneInputs {} << QString() << int(M::noSoundServer);
        // A server that answers but lists no inputs differs from one that does not answer, even if
        // its default source is the monitor of an output.
        QTest::newRow("only monitors") << true << MicrophoneInputs {} << QStringLiteral("alsa_output.monitor")
                                       << int(M::noInput);
        QTest::newRow("default input on") << true << MicrophoneInputs { { mic, false } } << mic << int(M::ready);
        // The default input decides when it is in the list: it is muted, so the second input being
        // on does not help.
        QTest::newRow("default input muted")
            << true << MicrophoneInputs { { mic, true }, { board, false } } << mic << int(M::muted);
        // A default that is not among the inputs decides nothing. Then one input that is on is
        // enough: the first is muted, the second is not, and the result is ready.
        QTest::newRow("default is a monitor, an input on")
            << true << MicrophoneInputs { { mic, true }, { board, false } } << QStringLiteral("x.monitor")
            << int(M::ready);
        // With no default named either, the state is muted only because no input is left that is
        // on.
        QTest::newRow("every input muted")
            << true << MicrophoneInputs { { mic, true }, { board, true } } << QString() << int(M::muted);
    }

    void microphoneState()
    {
        QFETCH(bool, answered);
        QFETCH(MicrophoneInputs, inputs);
        QFETCH(QString, defaultSource);
        QFETCH(int, expected);
        QCOMPARE(int(PermissionProbes::microphoneFrom(answered, inputs, defaultSource)), expected);
    }

    void settingsPrograms()
    {
        using Page = DesktopSettings::Page;
        // The desktop name may be a colon-separated list, as in XDG_CURRENT_DESKTOP, so GNOME has
        // to be found as one of its parts.
        const QList<QStringList> gnome = DesktopSettings::candidates(Page::camera, QStringLiteral("ubuntu:GNOME"));
        QCOMPARE(gnome.first(), (QStringList { "gnome-control-center", "camera" }));
        const QList<QStringList> kde = DesktopSettings::candidates(Page::accessibility, QStringLiteral("KDE"));
        QCOMPARE(kde.first(), (QStringList { "systemsettings", "kcm_access" }));
        // The mixer shows the microphones anywhere; on KDE its own page comes first.
        QCOMPARE(DesktopSettings::candidates(Page::microphone, QStringLiteral("XFCE")).first().first(),
            QStringLiteral("pavucontrol"));
        QCOMPARE(DesktopSettings::candidates(Page::microphone, QStringLiteral("KDE")).first(),
            (QStringList { "systemsettings", "kcm_pulseaudio" }));
        // GNOME's own sound page comes first there; a general settings window never stands in for the
        // sound inputs.
        QCOMPARE(DesktopSettings::candidates(Page::microphone, QStringLiteral("ubuntu:GNOME")).first(),
            (QStringList { "gnome-control-center", "sound" }));
        // The bare program names are refused as whole commands. KDE's "systemsettings" with
        // "kcm_pulseaudio" passes, since it opens a certain page, while "systemsettings" alone
        // would not.
        for (const QString &desktop : { QStringLiteral("XFCE"), QStringLiteral("KDE"), QString() }) {
            for (const QStringList &command : DesktopSettings::candidates(Page::microphone, desktop))
                QVERIFY2(!command.first().endsWith(QLatin1String("settings-manager"))
                        && command != QStringList { "cinnamon-settings" } && command != QStringList { "systemsettings" }
                        && command != QStringList { "mate-control-center" },
                    qPrintable(command.join(u' ')));
        }
        // A command's first entry is the program to run, so an empty command would break callers
        // that take first(), as the loop above does. The empty desktop name covers a session that
        // does not say what it is.
        for (Page page : { Page::screen, Page::accessibility, Page::microphone, Page::camera }) {
            for (const QStringList &command : DesktopSettings::candidates(page, QString()))
                QVERIFY(!command.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(PermissionPlatformTest)
#include "tst_permissionplatform.moc"
