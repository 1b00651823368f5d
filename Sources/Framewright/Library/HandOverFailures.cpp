/*
 * Composes a single alert text out of a list of failures. A lone file gets a fixed sentence and
 * its reason; otherwise a heading gives the counts, line() words the first few failures, and a
 * closing line counts the rest. No failures give an empty text.
 */
#include "Framewright/Library/HandOverFailures.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>

namespace HandOverFailures {

namespace {

// A reason that does not name its file gets the name in front.
QString line(const Failure &failure)
{
    const QString name = QFileInfo(failure.path).fileName();
    const QString quoted = QStringLiteral("“%1”").arg(name.isEmpty() ? failure.path : name);
    if (failure.reason.isEmpty())
        return quoted + QStringLiteral(" could not be added.");
    // Line breaks inside a reason become spaces, so each failure stays on one line of the list.
    // The name is looked for with its quotation marks.
    const QString reason = failure.reason.simplified();
    return reason.contains(quoted) ? reason : quoted + QStringLiteral(": ") + reason;
}

} // namespace

QString text(const QList<Failure> &failures, qsizetype handed)
{
    if (failures.isEmpty())
        return {};
    const QString alone = QStringLiteral("Lumatrope could not add this file to the library.");
    // One failure among several files still takes the counted form, such as 1 of these 3 files.
    if (handed <= 1 && failures.size() == 1)
        return failures.first().reason.isEmpty() ? alone : alone + QStringLiteral("\n\n") + failures.first().reason;
    const QLocale locale = QLocale::system();
    const qsizetype count = failures.size();
    QString text = count == handed
        ? QStringLiteral("Lumatrope could not add these %1 files to the library.").arg(locale.toString(count))
        : QStringLiteral("Lumatrope could not add %1 of these %2 files to the library.")
              .arg(locale.toString(count), locale.toString(handed));
    QStringList lines;
    for (qsizetype i = 0; i < count && i < listed; ++i)
        lines.append(line(failures.at(i)));
    text += QStringLiteral("\n\n") + lines.join(u'\n');
    // Eight failures give five lines and “And 3 more.”; six end with “And one more.”
    if (count > listed) {
        const qsizetype rest = count - listed;
        text += rest == 1 ? QStringLiteral("\nAnd one more.")
                          : QStringLiteral("\nAnd %1 more.").arg(locale.toString(rest));
    }
    return text;
}

} // namespace HandOverFailures
