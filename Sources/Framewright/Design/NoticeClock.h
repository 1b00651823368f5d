#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QTimer;

// Deferred work on the GUI thread, so that notice timing can be driven by a test clock.
class NoticeClock
{
public:
    virtual ~NoticeClock() = default;
    // Runs `work` after `seconds` unless cancelled; answers a token for cancel(). Tokens are never 0.
    virtual quint64 callAfter(double seconds, std::function<void()> work) = 0;
    virtual void cancel(quint64 token) = 0;
};

// The real clock: precise single-shot timers on the GUI thread's event loop.
class TimerNoticeClock final : public QObject, public NoticeClock
{
    Q_OBJECT

public:
    explicit TimerNoticeClock(QObject *parent = nullptr);
    ~TimerNoticeClock() override;

    quint64 callAfter(double seconds, std::function<void()> work) override;
    void cancel(quint64 token) override;

private:
    QHash<quint64, QTimer *> m_timers;
    quint64 m_next = 0;
};
