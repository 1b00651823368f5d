#pragma once

// A machine kept busy as a user's compile keeps it: a process spinning on every core but one, at the
// ordinary priority, until stopped. Each spinner is a child process that this one ends by its process id;
// should this process die first, the kernel ends them too.

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class BusyMachine
{
public:
    BusyMachine() = default;
    BusyMachine(const BusyMachine &) = delete;
    BusyMachine &operator=(const BusyMachine &) = delete;
    ~BusyMachine() { stop(); }

    // Starts one spinner for every core but one; answers how many run.
    int start()
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i + 1 < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                // Arithmetic that never ends and touches no memory: the processor's time alone.
                volatile unsigned long counter = 0;
                for (;;)
                    counter = counter + 1;
            }
            if (pid > 0)
                m_spinners.push_back(pid);
        }
        return int(m_spinners.size());
    }

    void stop()
    {
        for (const pid_t pid : m_spinners)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_spinners)
            ::waitpid(pid, nullptr, 0);
        m_spinners.clear();
    }

    int count() const { return int(m_spinners.size()); }

private:
    std::vector<pid_t> m_spinners;
};
