/*
 * Turns the text of a .desktop file into a DesktopEntry and works out the names such files are
 * looked up by. The suffixes from localeSuffixes() go into parse(), which collects the raw keys of
 * one group first and only then decides whether the file counts and which translation of the name
 * to take. The id is passed in by the caller; idForRelativePath() derives one from a path. The
 * functions keep no state between calls.
 */
#include "Platform/Desktop/DesktopEntry.h"

#include <QHash>

namespace DesktopEntryFormat {

QStringList localeSuffixes(const QString &localeName)
{
    // The name is taken apart from its end, modifier before encoding: cutting "de_DE.UTF-8@euro"
    // at the dot first would lose "@euro" as well.
    QString name = localeName;
    QString modifier;
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = name.mid(at);
        name.truncate(at);
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    QString language = name;
    QString country;
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        language = name.left(underscore);
        country = name.mid(underscore);
    }
    QStringList result;
    // With no suffixes, parse() goes straight to the untranslated Name.
    if (language.isEmpty() || language == QLatin1String("C") || language == QLatin1String("POSIX"))
        return result;
    if (!country.isEmpty() && !modifier.isEmpty())
        result << language + country + modifier;
    if (!country.isEmpty())
        result << language + country;
    if (!modifier.isEmpty())
        result << language + modifier;
    result << language;
    return result;
}

namespace {

QString unescape(const QByteArray &raw)
{
    const QString value = QString::fromUtf8(raw);
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (ch != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += ch;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            // An unknown escape keeps its backslash, so "\;" comes out as the same two characters.
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

} // namespace

std::optional<DesktopEntry> parse(const QByteArray &content, const QString &id, const QStringList &localeSuffixes)
{
    QHash<QByteArray, QByteArray> values;
    bool inEntry = false;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Other groups, such as those for an application's actions, have a Name of their own
            // that must not be mistaken for the application's.
            inEntry = (line == "[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf('=');
        // Skips lines without "=" and lines with nothing before it.
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        if (!values.contains(key)) // the first occurrence of a key counts
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    // A missing Type reads as empty, so it is refused too.
    if (values.value("Type") != "Application")
        return std::nullopt;
    if (values.value("Hidden") == "true")
        return std::nullopt;

    DesktopEntry entry;
    entry.id = id;
    // The suffixes come best first, so the search ends at the first key present; if its value is
    // empty, the plain Name is used.
    for (const QString &suffix : localeSuffixes) {
        const QByteArray key = "Name[" + suffix.toUtf8() + ']';
        if (values.contains(key)) {
            entry.name = unescape(values.value(key));
            break;
        }
    }
    if (entry.name.isEmpty())
        entry.name = unescape(values.value("Name"));
    if (entry.name.isEmpty())
        return std::nullopt;
    entry.startupWMClass = unescape(values.value("StartupWMClass"));
    return entry;
}

QString idForRelativePath(const QString &relativePath)
{
    QString id = relativePath;
    // 8 is the length of ".desktop"; "kde/konsole.desktop" becomes "kde-konsole".
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    id.replace(QLatin1Char('/'), QLatin1Char('-'));
    return id;
}

} // namespace DesktopEntryFormat
