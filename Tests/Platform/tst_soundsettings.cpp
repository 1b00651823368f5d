#include "Platform/Desktop/SoundSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString install(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class SoundSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theDesktopsOwnPanelComesFirst()
    {
        QTemporaryDir mixers;
        QTemporaryDir desktop;
        install(mixers, QStringLiteral("pavucontrol"));
        const QString panel = install(desktop, QStringLiteral("gnome-control-center"));
        const auto found = SoundSettingsProgram::find(mixers.path() + QLatin1Char(':') + desktop.path());
        QVERIFY(found);
        QCOMPARE(*found, (SoundSettingsProgram { panel, { QStringLiteral("sound") } }));
    }

    void aMixerOpensOnItsInputTab()
    {
        QTemporaryDir dir;
        const QString mixer = install(dir, QStringLiteral("pavucontrol"));
        const auto found = SoundSettingsProgram::find(dir.path());
        QVERIFY(found);
        QCOMPARE(*found, (SoundSettingsProgram { mixer, { QStringLiteral("--tab=4") } }));
    }

    void unknownProgramsAreNeverOffered()
    {
        QTemporaryDir dir;
        install(dir, QStringLiteral("sound-settings"));
        install(dir, QStringLiteral("pavucontrol; rm -rf"));
        QVERIFY(!SoundSettingsProgram::find(dir.path()));
        QVERIFY(!SoundSettingsProgram::find(QString()));
    }
};

QTEST_GUILESS_MAIN(SoundSettingsTest)
#include "tst_soundsettings.moc"
