#include "Framewright/App/WritePauses.h"

#include "Framewright/Library/CaptureLibrary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace WritePauses {

namespace {

std::atomic_bool ending = false;

} // namespace

void fromEnvironment(QCoreApplication *app)
{
    const QByteArray wanted = qgetenv("FRAMEWRIGHT_TEST_PAUSE_AT");
    if (wanted.isEmpty())
        return;
    // Connected before anything else that answers the end, so that the paused work is let go first.
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { ending = true; });
    CaptureLibrary::setPauseHookForTesting([wanted](const char *point) {
        if (wanted != point)
            return;
        std::fprintf(stderr, "Lumatrope paused before %s\n", point);
        std::fflush(stderr);
        // The work is off the GUI thread: it waits here while the program goes on, and the test ends it.
        const QDeadlineTimer patience(std::chrono::minutes(1));
        while (!ending && !patience.hasExpired())
            QThread::msleep(5);
    });
}

} // namespace WritePauses
