#pragma once

#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

struct xcb_connection_t;

// The names of the top-level windows made on the display from now on, read on a thread of its own
// as the server reports each window's birth and each change of its name. It catches windows that
// live too briefly for a search by name (a transition of a few hundred milliseconds), even while the
// test's own thread waits on a subprocess.
class WindowBirths
{
public:
    WindowBirths();
    ~WindowBirths();
    WindowBirths(const WindowBirths &) = delete;
    WindowBirths &operator=(const WindowBirths &) = delete;

    bool isWatching() const { return m_connection != nullptr; }
    // Whether a window made since the start has had a name that matches.
    bool seen(const QRegularExpression &name) const;

private:
    void watch();

    xcb_connection_t *m_connection = nullptr;
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_lock;
    QStringList m_names;
    std::thread m_thread;
};
