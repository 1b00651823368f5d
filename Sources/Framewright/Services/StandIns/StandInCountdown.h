#pragma once

#include "Framewright/Recording/RecordingCountdown.h"

#include <QTimer>

// Stands in for the countdown panel until it is built: shows nothing, waits the seconds and completes.
class StandInCountdown : public RecordingCountdown
{
    Q_OBJECT

public:
    using RecordingCountdown::RecordingCountdown;

    void start(int seconds, const QRect &) override
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(true); });
        m_timer.start(seconds * 1000);
    }
    void finish(bool completed) override
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        Q_EMIT finished(completed);
    }

private:
    QTimer m_timer;
    bool m_finished = false;
};
