#pragma once

// An opener on PATH that writes down each address it is given, one argument a line. Qt finds the
// opener once per process and keeps its path, so one opener serves every test of a process, and a
// program started after it finds it too; remove() takes it away (the next start fails: no browser
// opened) and clear() puts it back, empty.

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class RecordingOpener
{
public:
    RecordingOpener()
    {
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ":/usr/bin:/bin");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        clear();
    }
    ~RecordingOpener() { qputenv("PATH", m_path); }

    void clear() const
    {
        QFile::remove(m_folder.filePath(QStringLiteral("opened.txt")));
        QFile script(program());
        if (script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            script.write(
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/opened.txt\"; done\n");
            script.close();
        }
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program() const { return m_folder.filePath(QStringLiteral("xdg-open")); }
    QStringList opened() const
    {
        QFile file(m_folder.filePath(QStringLiteral("opened.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void remove() const { QFile::remove(program()); }

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};
