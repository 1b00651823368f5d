#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>

class QTimer;

// Measures how long the GUI thread is kept from its event loop: a fast timer notes every gap between
// its ticks that is longer than it should be, and writes it as a line "<start> <length>" (nanoseconds
// of the system's monotonic clock, so another process can set them against its own moments) to the
// file FRAMEWRIGHT_STALL_PROBE names. Only tests and benchmarks turn it on.
class EventLoopStallProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 2;
    // Gaps longer than the interval by at least this much are written.
    static constexpr qint64 reportedNs = 4'000'000;

    // Nothing when the variable is unset or its file cannot be opened.
    static EventLoopStallProbe *fromEnvironment(QObject *parent);

private:
    EventLoopStallProbe(const QString &path, QObject *parent);
    void tick();

    QFile m_file;
    QTimer *m_timer = nullptr;
    qint64 m_lastNs = 0;
};
