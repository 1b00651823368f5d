#include "Support/SinkRecorder.h"

#include <QtEndian>

#include <cstdlib>

SinkRecorder::SinkRecorder(const QString &source) : m_source(source)
{ }

SinkRecorder::~SinkRecorder()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool SinkRecorder::start()
{
    m_process.start(QStringLiteral("parec"),
        { QStringLiteral("-d"), m_source, QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
            QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10") });
    return m_process.waitForStarted();
}

void SinkRecorder::drain()
{
    m_recorded += m_process.readAllStandardOutput();
}

int SinkRecorder::peak()
{
    drain();
    return peak(m_recorded);
}

qsizetype SinkRecorder::recordedBytes()
{
    drain();
    return m_recorded.size();
}

int SinkRecorder::peak(const QByteArray &samples)
{
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
        const int value = qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(samples.constData() + i));
        loudest = qMax(loudest, std::abs(value));
    }
    return loudest;
}
