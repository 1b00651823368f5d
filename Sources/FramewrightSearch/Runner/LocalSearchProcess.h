#pragma once

#include "FramewrightSearch/Errors/SearchFailure.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>
#include <variant>

// One run of the recognition program: started without a shell, with exactly PATH, HOME and TMPDIR
// (the last two the work folder), nothing on standard input, standard error discarded, standard
// output collected up to a bound. The program leads a process group of its own, and everything stops
// the whole group: the time-out (counted from the launch), a cancel, output past the bound, the end of
// the program itself (a helper it left behind would otherwise hold the output open), and the
// destruction of this object, so that quitting Lumatrope leaves nothing running. Lives on the GUI thread.
class LocalSearchProcess : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QString program; // an absolute path
        QStringList arguments;
        QString workFolder;
        std::chrono::milliseconds timeout { std::chrono::seconds(120) };
        qsizetype outputLimit = 65536; // exactly this many bytes are still accepted
        std::chrono::milliseconds killDelay { std::chrono::seconds(1) }; // from SIGTERM to SIGKILL
        // After the program has exited, how long what it left in its group may still run.
        std::chrono::milliseconds exitGrace { std::chrono::milliseconds(200) };
    };

    // The program's whole standard output as text, or why there is none.
    using Result = std::variant<QString, SearchFailure>;

    explicit LocalSearchProcess(const Request &request, QObject *parent = nullptr);
    ~LocalSearchProcess() override;

    // Launches the program, unless the run was cancelled before. Ends with finished(), exactly once,
    // after the group has been stopped and no process of it is left.
    void start();
    // Stops the run (any number of times, at any moment); a run that finished already keeps its result.
    void cancel() { stop(false); }

signals:
    void finished(const LocalSearchProcess::Result &result);

private:
    void stop(bool timedOut);
    void onOutput();
    void onExited(int exitCode, QProcess::ExitStatus status);
    void onLaunchError(QProcess::ProcessError error);
    void settle();
    void waitForGroup();
    void conclude();

    Request m_request;
    QProcess m_process;
    QByteArray m_output;
    QTimer m_timeout;
    QTimer m_killTimer;
    QTimer m_groupPoll;
    qint64 m_group = 0;
    bool m_launched = false;
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_overflow = false;
    bool m_exited = false;
    bool m_done = false;
    std::optional<Result> m_result;
    int m_pollsLeft = 0;
};
