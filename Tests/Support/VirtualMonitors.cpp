#include "Support/VirtualMonitors.h"

#include <QProcess>

namespace {

bool xrandr(const QStringList &args, QByteArray *out, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error
                = QStringLiteral("xrandr %1: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

bool splitScreenIntoMonitors(const QList<VirtualMonitor> &monitors, QString *error)
{
    QByteArray listing;
    if (!xrandr({ QStringLiteral("-q") }, &listing, error))
        return false;
    QString output;
    for (const QByteArray &line : listing.split('\n')) {
        if (line.contains(" connected")) {
            output = QString::fromLatin1(line.left(line.indexOf(' ')));
            break;
        }
    }
    if (output.isEmpty()) {
        if (error)
            *error = QStringLiteral("xrandr lists no connected output");
        return false;
    }
    // Monitors of these names from an earlier split go first; a name that is not there is no error.
    for (const VirtualMonitor &m : monitors)
        xrandr({ QStringLiteral("--delmonitor"), m.name }, nullptr, nullptr);
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const VirtualMonitor &m = monitors[i];
        // Physical sizes at 96 dots per inch, so that Qt works out a sensible resolution.
        const QString layout = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                   .arg(m.geometry.width())
                                   .arg(m.geometry.width() * 254 / 960)
                                   .arg(m.geometry.height())
                                   .arg(m.geometry.height() * 254 / 960)
                                   .arg(m.geometry.x())
                                   .arg(m.geometry.y());
        const QString name = (m.primary ? QStringLiteral("*") : QString()) + m.name;
        if (!xrandr({ QStringLiteral("--setmonitor"), name, layout, i == 0 ? output : QStringLiteral("none") }, nullptr,
                error))
            return false;
    }
    return true;
}
