#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Holds the application's quit, whoever asks for it (SIGTERM, SIGINT or SIGHUP, the session manager,
// the menus), while work runs that ending now would lose: a take being recorded would be cut off and
// its movie thrown away. The work is asked to finish as its own end would finish it, and the program
// quits once it has, or once the bound has passed, whichever comes first: a logout does not wait for
// ever. Quits asked for meanwhile change nothing. GUI thread only.
class FinishingQuit : public QObject
{
    Q_OBJECT

public:
    struct Work
    {
        // Whether something runs that a quit now would lose.
        std::function<bool()> running;
        // Brings it to its end; `done` runs (on this thread) once it is there.
        std::function<void(std::function<void()> done)> finish;
    };

    // Watches the application's quit requests from now on. `quit` asks again once the work is done
    // (QCoreApplication::quit when empty).
    FinishingQuit(
        Work work, std::chrono::milliseconds bound, std::function<void()> quit = {}, QObject *parent = nullptr);
    ~FinishingQuit() override;

    // Between a held quit and its release.
    bool isFinishing() const { return m_finishing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    Work m_work;
    std::function<void()> m_quit;
    QTimer m_bound;
    bool m_finishing = false;
    bool m_released = false;
};
