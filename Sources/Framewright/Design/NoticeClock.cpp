#include "Framewright/Design/NoticeClock.h"

#include <QTimer>

#include <cmath>

TimerNoticeClock::TimerNoticeClock(QObject *parent) : QObject(parent)
{ }

TimerNoticeClock::~TimerNoticeClock()
{
    qDeleteAll(m_timers);
}

quint64 TimerNoticeClock::callAfter(double seconds, std::function<void()> work)
{
    const quint64 token = ++m_next;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(int(std::lround(qMax(0.0, seconds) * 1000)));
    QObject::connect(timer, &QTimer::timeout, this, [this, token, work = std::move(work)] {
        if (QTimer *fired = m_timers.take(token))
            fired->deleteLater();
        work();
    });
    m_timers.insert(token, timer);
    timer->start();
    return token;
}

void TimerNoticeClock::cancel(quint64 token)
{
    if (QTimer *timer = m_timers.take(token)) {
        timer->stop();
        timer->deleteLater();
    }
}
