#pragma once

#include <QByteArray>
#include <QProcess>

// Records what a PulseAudio source hears (by default the harness's null sink's monitor, i.e. what
// the program plays) as 48 kHz mono 16-bit samples, so a test can wait for sound to arrive.
class SinkRecorder
{
public:
    explicit SinkRecorder(const QString &source = QStringLiteral("fw_null.monitor"));
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder &) = delete;
    SinkRecorder &operator=(const SinkRecorder &) = delete;

    bool start();
    // Reads what has arrived and answers the loudest absolute sample so far.
    int peak();
    // Samples bytes recorded so far.
    qsizetype recordedBytes();

    static int peak(const QByteArray &samples);

private:
    void drain();

    QString m_source;
    QProcess m_process;
    QByteArray m_recorded;
};
