/*
 * A precise timer measures the time since its previous tick on the monotonic clock, and a gap that
 * is too long goes to the file as one unbuffered line. The timer is made only once the file is
 * open, and fromEnvironment() hands out no probe without it.
 */
#include "Framewright/App/EventLoopStallProbe.h"

#include <QTimer>

#include <ctime>

namespace {

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

EventLoopStallProbe *EventLoopStallProbe::fromEnvironment(QObject *parent)
{
    const QString path = qEnvironmentVariable("FRAMEWRIGHT_STALL_PROBE");
    if (path.isEmpty())
        return nullptr;
    auto *probe = new EventLoopStallProbe(path, parent);
    if (!probe->m_file.isOpen()) {
        delete probe;
        return nullptr;
    }
    return probe;
}

EventLoopStallProbe::EventLoopStallProbe(const QString &path, QObject *parent) : QObject(parent), m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &EventLoopStallProbe::tick);
    m_lastNs = monotonicNs();
    m_timer->start();
}

void EventLoopStallProbe::tick()
{
    const qint64 now = monotonicNs();
    const qint64 gap = now - m_lastNs;
    // The gap includes the interval itself: with 2 ms and 4 ms, a line is written from 6 ms
    // between ticks on, while 5 ms passes.
    if (gap - qint64(intervalMs) * 1'000'000 >= reportedNs)
        m_file.write(QByteArray::number(m_lastNs) + ' ' + QByteArray::number(gap) + '\n');
    m_lastNs = now;
}
