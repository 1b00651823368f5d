#include "Platform/Permissions/DesktopSettings.h"
#include "Platform/Permissions/PermissionProbes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The parts of the permission checks that need no desktop: video devices and the settings programs.
class PermissionPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void videoDevices()
    {
        QTemporaryDir dev;
        QVERIFY(!PermissionProbes::hasReadableVideoDevice(dev.path()));
        QFile other(dev.filePath(QStringLiteral("audio0")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(!PermissionProbes::hasReadableVideoDevice(dev.path()));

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

    void settingsPrograms()
    {
        using Page = DesktopSettings::Page;
        const QList<QStringList> gnome = DesktopSettings::candidates(Page::camera, QStringLiteral("ubuntu:GNOME"));
        QCOMPARE(gnome.first(), (QStringList { "gnome-control-center", "camera" }));
        const QList<QStringList> kde = DesktopSettings::candidates(Page::accessibility, QStringLiteral("KDE"));
        QCOMPARE(kde.first(), (QStringList { "systemsettings", "kcm_access" }));
        // The mixer shows the microphones anywhere; on KDE its own page comes first.
        QCOMPARE(DesktopSettings::candidates(Page::microphone, QStringLiteral("XFCE")).first().first(),
            QStringLiteral("pavucontrol"));
        QCOMPARE(DesktopSettings::candidates(Page::microphone, QStringLiteral("KDE")).first(),
            (QStringList { "systemsettings", "kcm_pulseaudio" }));
        for (Page page : { Page::screen, Page::accessibility, Page::microphone, Page::camera }) {
            for (const QStringList &command : DesktopSettings::candidates(page, QString()))
                QVERIFY(!command.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(PermissionPlatformTest)
#include "tst_permissionplatform.moc"
