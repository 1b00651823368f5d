/*
 * Runs one external program and reduces whatever happens to a single result. After start(),
 * process signals and timers drive the work: stop() only records the cause and signals the group,
 * onExited() picks the result, settle() waits for leftover group members, and conclude() emits it.
 * A failed launch or an early cancel goes straight to conclude().
 */
#include "FramewrightSearch/Runner/LocalSearchProcess.h"

#include "FramewrightSearch/Runner/ProcessGroup.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds pollInterval { 20 };
// How long the group may take to die after SIGKILL before we give up waiting for it.
constexpr std::chrono::milliseconds reapAllowance { 3000 };

} // namespace

LocalSearchProcess::LocalSearchProcess(const Request &request, QObject *parent) : QObject(parent), m_request(request)
{
    m_timeout.setSingleShot(true);
    m_killTimer.setSingleShot(true);
    m_groupPoll.setInterval(pollInterval);
    connect(&m_timeout, &QTimer::timeout, this, [this] { stop(true); });
    connect(&m_killTimer, &QTimer::timeout, this, [this] { ProcessGroup::signal(pid_t(m_group), SIGKILL); });
    connect(&m_groupPoll, &QTimer::timeout, this, &LocalSearchProcess::waitForGroup);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &LocalSearchProcess::onOutput);
    connect(&m_process, &QProcess::finished, this, &LocalSearchProcess::onExited);
    connect(&m_process, &QProcess::errorOccurred, this, &LocalSearchProcess::onLaunchError);
}

LocalSearchProcess::~LocalSearchProcess()
{
    // The waits below can deliver process signals, which must not reach the handlers of an object
    // being destroyed.
    m_process.disconnect(this);
    if (m_group <= 0)
        return;
    // Quitting (or a caller that lets go early) must not leave the model running on its own.
    if (m_process.state() != QProcess::NotRunning) {
        ProcessGroup::signal(pid_t(m_group), SIGTERM);
        if (!m_process.waitForFinished(int(m_request.killDelay.count())))
            ProcessGroup::signal(pid_t(m_group), SIGKILL);
        m_process.waitForFinished(int(reapAllowance.count()));
    }
    // A helper can outlive the program that leads the group. With the default delays the whole
    // destructor may block for about 1 + 3 + 3 = 7 seconds.
    if (ProcessGroup::hasLiveMembers(pid_t(m_group))) {
        ProcessGroup::signal(pid_t(m_group), SIGKILL);
        QElapsedTimer waited;
        waited.start();
        while (ProcessGroup::hasLiveMembers(pid_t(m_group)) && waited.elapsed() < reapAllowance.count())
            QThread::msleep(pollInterval.count());
    }
}

void LocalSearchProcess::start()
{
    if (m_cancelled) {
        m_result = SearchFailure::cancelled();
        // Queued, so that finished() is not emitted from inside start().
        QMetaObject::invokeMethod(this, &LocalSearchProcess::conclude, Qt::QueuedConnection);
        return;
    }

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), m_request.workFolder);
    environment.insert(QStringLiteral("TMPDIR"), m_request.workFolder);
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(m_request.program);
    m_process.setArguments(m_request.arguments);
    m_process.setWorkingDirectory(m_request.workFolder);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    m_process.setChildProcessModifier([parent] {
        // Its own group, so that one signal reaches whatever it starts; and it dies with us, even if
        // we are killed before we can stop it.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl() took effect, the death signal would not come; a
        // changed parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
    });
    m_process.start(QIODevice::ReadOnly);
    if (m_process.state() == QProcess::NotRunning)
        return; // errorOccurred() has reported the launch failure
    m_launched = true;
    // The child's setpgid(0, 0) makes its process id the group id as well.
    m_group = m_process.processId();
    m_timeout.start(m_request.timeout);
}

void LocalSearchProcess::stop(bool timedOut)
{
    // Once the program has exited its result is settled, so a late cancel changes nothing.
    if (m_done || m_exited)
        return;
    m_cancelled = true;
    m_timedOut = timedOut;
    // Before the launch the flag is enough, because start() checks it.
    if (!m_launched)
        return;
    ProcessGroup::signal(pid_t(m_group), SIGTERM);
    // Repeated stops must not push the SIGKILL back.
    if (!m_killTimer.isActive())
        m_killTimer.start(m_request.killDelay);
}

void LocalSearchProcess::onOutput()
{
    // Reads even after an overflow, so the discarded output does not pile up in the process
    // buffer.
    const QByteArray chunk = m_process.readAllStandardOutput();
    if (m_overflow)
        return;
    m_output += chunk;
    if (m_output.size() > m_request.outputLimit) {
        m_overflow = true;
        m_output.clear();
        // Does nothing when called through onExited(), where m_exited is already set; m_overflow
        // still decides the result.
        stop(false);
    }
}

void LocalSearchProcess::onLaunchError(QProcess::ProcessError error)
{
    // Other errors, such as a crash, are left to onExited(); a failed start brings no finished
    // signal.
    if (error != QProcess::FailedToStart || m_done || m_result)
        return;
    m_result = SearchFailure::system(m_process.errorString());
    QMetaObject::invokeMethod(this, &LocalSearchProcess::conclude, Qt::QueuedConnection);
}

void LocalSearchProcess::onExited(int exitCode, QProcess::ExitStatus status)
{
    if (m_exited || m_done)
        return;
    m_exited = true;
    m_timeout.stop();
    // Picks up output that arrived with the exit, before the result is chosen.
    onOutput();
    // The order matters: an overflow also sets m_cancelled, and a stopped program usually ends
    // with a signal or an error code.
    if (m_overflow) {
        m_result = SearchFailure::of(LocalSearchError::outputLimit);
    } else if (m_cancelled) {
        m_result = m_timedOut ? SearchFailure::of(LocalSearchError::timeout) : SearchFailure::cancelled();
    } else if (status != QProcess::NormalExit || exitCode != 0) {
        m_result = SearchFailure::of(LocalSearchError::engine);
    } else {
        // Stateless makes a character cut off at the end count as an error.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(m_output);
        if (decoder.hasError())
            m_result = SearchFailure::of(LocalSearchError::recognition);
        else
            m_result = std::move(text);
    }
    settle();
}

void LocalSearchProcess::settle()
{
    if (!ProcessGroup::hasLiveMembers(pid_t(m_group)))
        return conclude();
    // Something the program started still runs (and may hold its output open): give it a moment to
    // end by itself, then stop it as we stop the program.
    m_pollsLeft = int((m_request.exitGrace + m_request.killDelay + reapAllowance) / pollInterval);
    QTimer::singleShot(m_request.exitGrace, this, [this] {
        // Polling may have concluded the run before the grace period ended.
        if (m_done)
            return;
        if (ProcessGroup::signal(pid_t(m_group), SIGTERM) && !m_killTimer.isActive())
            m_killTimer.start(m_request.killDelay);
    });
    m_groupPoll.start();
}

void LocalSearchProcess::waitForGroup()
{
    // With the defaults, (200 + 1000 + 3000) / 20 gives 210 polls, so waiting ends after about 4.2
    // seconds even if a member survives.
    if (ProcessGroup::hasLiveMembers(pid_t(m_group)) && --m_pollsLeft > 0)
        return;
    conclude();
}

void LocalSearchProcess::conclude()
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    m_killTimer.stop();
    m_groupPoll.stop();
    // The emit comes last, so no member is touched after the receivers have run.
    emit finished(m_result.value_or(SearchFailure::of(LocalSearchError::engine)));
}
