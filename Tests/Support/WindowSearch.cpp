#include "Support/WindowSearch.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

namespace WindowSearch {

std::optional<QStringList> read(QProcess::ExitStatus status, int exitCode, const QByteArray &standardOutput,
    const QByteArray &standardError, QString *error)
{
    const auto failed = [&](const QString &reason) -> std::optional<QStringList> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (status != QProcess::NormalExit)
        return failed(QStringLiteral("xdotool search crashed"));
    if (!standardError.trimmed().isEmpty())
        return failed(QString::fromLocal8Bit(standardError.trimmed()));
    QStringList windows;
    for (const QByteArray &line : standardOutput.split('\n')) {
        const QByteArray id = line.trimmed();
        if (id.isEmpty())
            continue;
        bool number = false;
        id.toULongLong(&number);
        if (!number)
            return failed(QStringLiteral("xdotool search printed \"%1\"").arg(QString::fromLocal8Bit(id)));
        windows.append(QString::fromLatin1(id));
    }
    if (exitCode == 0 && !windows.isEmpty())
        return windows;
    if (exitCode == 1 && windows.isEmpty())
        return QStringList {};
    return failed(QStringLiteral("xdotool search exited with %1").arg(exitCode));
}

std::optional<QStringList> find(const QStringList &arguments, int deadlineMs, QString *error)
{
    const QDeadlineTimer deadline(deadlineMs);
    QString reason;
    do {
        QProcess search;
        search.start(QStringLiteral("xdotool"), QStringList { QStringLiteral("search") } + arguments);
        if (!search.waitForFinished(qMax(1000, int(deadline.remainingTime())))) {
            reason = search.error() == QProcess::FailedToStart ? QStringLiteral("xdotool did not start")
                                                               : QStringLiteral("xdotool search did not end");
            search.kill();
            search.waitForFinished();
        } else if (const std::optional<QStringList> windows = read(search.exitStatus(), search.exitCode(),
                       search.readAllStandardOutput(), search.readAllStandardError(), &reason)) {
            return windows;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    if (error)
        *error = reason;
    return std::nullopt;
}

QStringList windows(const QStringList &arguments)
{
    QString error;
    const std::optional<QStringList> found = find(arguments, 10000, &error);
    if (!found) {
        qFatal("xdotool search %s kept failing for 10 s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
            qPrintable(error));
    }
    return *found;
}

} // namespace WindowSearch
