#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// The single-shot wait of a note's delayed save. Tests put a timer of their own in its place.
class NoteSaveTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void fired();
};

// A precise timer on the event loop.
class SystemNoteSaveTimer : public NoteSaveTimer
{
    Q_OBJECT

public:
    explicit SystemNoteSaveTimer(QObject *parent = nullptr) : NoteSaveTimer(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &NoteSaveTimer::fired);
    }

    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
