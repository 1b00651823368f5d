#include "Platform/Desktop/AutostartEntry.h"
#include "Support/IsolatedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// The program an Exec value starts: its first word, read back by the rules of desktop entries
// (the value is a string whose backslashes are doubled, then a word is quoted or plain, and %% is %).
QString firstWord(QString value)
{
    value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    QString word;
    if (!value.startsWith(u'"'))
        return value.section(u' ', 0, 0).replace(QLatin1String("%%"), QLatin1String("%"));
    for (qsizetype i = 1; i < value.size() && value.at(i) != u'"'; ++i) {
        if (value.at(i) == u'\\' && i + 1 < value.size())
            ++i;
        word += value.at(i);
    }
    return word.replace(QLatin1String("%%"), QLatin1String("%"));
}

} // namespace

// Every desktop entry the project writes, checked by the desktop's own validator: the entry a package
// installs, the menu entry of a copy installed for one user, and the login item. The last two are
// written under a home folder whose path holds a space and characters that an Exec value must escape.
class WrittenDesktopEntriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesTheValidator_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("installed entry") << QStringLiteral("installed");
        QTest::newRow("user copy's menu entry") << QStringLiteral("user copy");
        QTest::newRow("autostart entry") << QStringLiteral("autostart");
    }

    void passesTheValidator()
    {
        QFETCH(QString, kind);
        IsolatedEnvironment isolated;
        const QString home = isolated.root() + QStringLiteral("/home of \"A. User\" 100% $HOME");
        QVERIFY(QDir().mkpath(home));
        isolated.setVariable("HOME", QFile::encodeName(home));
        isolated.setVariable("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        isolated.setVariable("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        const QString userCopy = home + QStringLiteral("/.local/lib/lumatrope/current/bin/lumatrope");

        QString entry;
        QString program;
        if (kind == u"installed") {
            entry = QStringLiteral(FW_BINARY_DIR "/share/applications/lumatrope.desktop");
            program = QStringLiteral("lumatrope");
        } else if (kind == u"user copy") {
            const QString release = isolated.root() + QStringLiteral("/release");
            QVERIFY(QDir().mkpath(release + QStringLiteral("/bin")));
            QFile fake(release + QStringLiteral("/bin/lumatrope"));
            QVERIFY(fake.open(QIODevice::WriteOnly));
            fake.write("#!/bin/sh\necho 'Lumatrope 1.2.3'\n");
            fake.close();
            QVERIFY(fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner));
            QProcess install;
            install.setProcessChannelMode(QProcess::ForwardedChannels);
            install.start(QStringLiteral(FW_SOURCE_DIR "/scripts/install-user-copy"), { release });
            QVERIFY(install.waitForFinished(30000));
            QCOMPARE(install.exitCode(), 0);
            entry = home + QStringLiteral("/.local/share/applications/lumatrope.desktop");
            program = userCopy;
            // The launcher the script writes beside it starts the same program, whatever its path holds.
            QProcess launcher;
            launcher.start(home + QStringLiteral("/.local/bin/lumatrope"), { QStringLiteral("--version") });
            QVERIFY(launcher.waitForFinished(10000));
            QCOMPARE(launcher.readAllStandardOutput(), QByteArray("Lumatrope 1.2.3\n"));
        } else {
            QVERIFY(AutostartEntry::setEnabled(true, userCopy));
            entry = AutostartEntry::filePath();
            QVERIFY(entry.startsWith(home));
            program = userCopy;
            QCOMPARE(AutostartEntry::program(), userCopy);
        }

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), { entry });
        QVERIFY2(validate.waitForFinished(10000), "desktop-file-validate is missing (scripts/install-deps)");
        const QString said = QString::fromUtf8(validate.readAll());
        QVERIFY2(validate.exitCode() == 0, qPrintable(said));
        // Hints (advice) may come; errors and warnings may not.
        QVERIFY2(
            !said.contains(QLatin1String("error:")) && !said.contains(QLatin1String("warning:")), qPrintable(said));

        // Every Exec line of the entry, the main one and each action's, starts that program.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        int execLines = 0;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (!line.startsWith(QLatin1String("Exec=")))
                continue;
            ++execLines;
            QCOMPARE(firstWord(line.mid(5)), program);
        }
        QVERIFY(execLines >= 1);
    }
};

QTEST_GUILESS_MAIN(WrittenDesktopEntriesTest)
#include "tst_writtendesktopentries.moc"
