/*
 * Writes, removes and reads back the desktop entry that starts the program at login. The file
 * itself is the only state: each question opens and parses it again, so changes made by other
 * programs are seen. setEnabled() puts the path through execValue(), and program() undoes that
 * quoting, so a change to one needs its counterpart in the other.
 */
#include "Platform/Desktop/AutostartEntry.h"

#include "FramewrightCore/Storage/AtomicFile.h"
#include "Platform/Paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AutostartEntry {

QString filePath()
{
    return Paths::autostartFile();
}

QString execValue(const QString &executablePath)
{
    // Inside a quoted argument, ", `, $ and \ are escaped with a backslash; the value as a whole
    // is a string, where a backslash is written twice; a % would start a field code and is written twice.
    QString quoted;
    for (QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Must follow the loop, so that the backslashes added there are doubled too: $ becomes \$
    // above and \\$ here, and a backslash in the path ends up as four.
    quoted.replace(u'\\', QLatin1String("\\\\"));
    quoted.replace(u'%', QLatin1String("%%"));
    return u'"' + quoted + u'"';
}

bool isEnabled()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Keys in other groups, such as desktop actions, say nothing about the entry as a
            // whole.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // One switched-off key settles it, whatever the lines after it say.
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    // An empty file, or one without the main group, counts as switched off.
    return sawMainGroup;
}

QString program()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || !line.startsWith(QLatin1String("Exec")))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // The prefix test above lets longer keys through; only the exact key counts.
        if (equals < 0 || line.left(equals).trimmed() != QLatin1String("Exec"))
            continue;
        // The reverse of execValue(): the string's doubled backslashes first, then the quoting.
        QString value = line.mid(equals + 1).trimmed().replace(QLatin1String("\\\\"), QLatin1String("\\"));
        // An unquoted value ends its first word at a space: "app --flag" gives "app".
        if (!value.startsWith(u'"'))
            return value.section(u' ', 0, 0).replace(QLatin1String("%%"), QLatin1String("%"));
        QString word;
        for (qsizetype i = 1; i < value.size(); ++i) {
            if (value.at(i) == u'"')
                break;
            // A backslash makes the next character literal, so an escaped quote does not end the
            // word: \" adds just the quote.
            if (value.at(i) == u'\\' && i + 1 < value.size())
                ++i;
            word += value.at(i);
        }
        // Field codes are undone last, as %% is left alone by both the string escapes and the
        // quoting.
        return word.replace(QLatin1String("%%"), QLatin1String("%"));
    }
    return {};
}

bool setEnabled(bool on, const QString &executablePath)
{
    const QString path = filePath();
    if (!on) {
        // An entry that is already absent counts as removed.
        if (QFile::exists(path) && !QFile::remove(path))
            return false;
        AtomicFile::syncFolder(QFileInfo(path).absolutePath());
        return true;
    }
    // The autostart folder may not exist yet; mkpath() also succeeds where it does.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The flag stands outside the quotes, which makes it an argument of its own; program() stops
    // at the closing quote and never sees it. The contents are built whole, with nothing carried
    // over from an earlier entry.
    const QString contents = QLatin1String("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Lumatrope\n"
                                           "Comment=Screenshots and screen recordings\n"
                                           "Exec=")
        + execValue(executablePath) + QLatin1Char(' ') + QLatin1String(atLoginFlag)
        + QLatin1String("\n"
                        "Icon=lumatrope\n"
                        "Terminal=false\n"
                        "X-GNOME-Autostart-enabled=true\n");
    return AtomicFile::write(path, contents.toUtf8()).ok;
}

} // namespace AutostartEntry
