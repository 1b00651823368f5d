/*
 * Hands this process's id to a detached successor in an environment variable; the successor polls
 * that id until the process is gone or the time is up.
 */
#include "Platform/Process/Relaunch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace Relaunch {
namespace {

constexpr char predecessorVariable[] = "LUMATROPE_RELAUNCH_AFTER";

bool isRunning(pid_t pid)
{
    // Signal 0 delivers nothing and only checks that the process exists; EPERM means it does,
    // under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

bool startSuccessor()
{
    return startSuccessor(QCoreApplication::applicationFilePath());
}

bool startSuccessor(const QString &program)
{
    QProcess successor;
    successor.setProgram(program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(predecessorVariable), QString::number(::getpid()));
    successor.setProcessEnvironment(environment);
    return successor.startDetached();
}

void waitForPredecessor(int timeoutMs)
{
    bool ok = false;
    const qint64 pid = qEnvironmentVariable(predecessorVariable).toLongLong(&ok);
    qunsetenv(predecessorVariable);
    // An unset variable reads as an empty string, which is no number, so an ordinary start returns
    // here. To kill(), 0 and negative ids mean process groups.
    if (!ok || pid <= 1 || pid == ::getpid())
        return;
    QElapsedTimer waited;
    waited.start();
    while (isRunning(pid_t(pid)) && waited.elapsed() < timeoutMs)
        QThread::msleep(20);
}

} // namespace Relaunch
