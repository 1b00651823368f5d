#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

// One connection to the PulseAudio server with its own main-loop thread. Everything that touches the
// context or its streams holds the loop's lock (Lock); callbacks run on the loop's thread with the lock
// already held. Nothing is spawned: without a running server, connect() answers nothing.
class PulseContext
{
public:
    // Blocks until the server answers or `timeoutMs` has passed.
    static std::shared_ptr<PulseContext> connect(const char *clientName, int timeoutMs = 2000);
    ~PulseContext();
    PulseContext(const PulseContext &) = delete;
    PulseContext &operator=(const PulseContext &) = delete;

    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }
    bool isReady() const; // under the lock

    class Lock
    {
    public:
        explicit Lock(const PulseContext &pulse);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // Waits (the lock held) until the operation has finished or the server went away; unrefs it.
    void wait(pa_operation *operation) const;
    // Wakes a wait(); for callbacks of operations.
    void signal() const;

private:
    PulseContext() = default;

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

// One source of the server as the device menus show it.
struct PulseSource
{
    QByteArray name;
    QString description;
    quint32 index = 0;
    bool monitor = false; // the monitor of an output

    friend bool operator==(const PulseSource &, const PulseSource &) = default;
};

namespace PulseSources {

// Every source in the server's order; empty when the server does not answer.
QList<PulseSource> list(const PulseContext &pulse);
// The server's default source; empty when it has none.
QByteArray defaultSource(const PulseContext &pulse);

} // namespace PulseSources
