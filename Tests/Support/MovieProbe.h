#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// Reads a movie back with ffprobe and ffmpeg, the way a user's player would see it.
struct MovieProbe
{
    struct Stream
    {
        QString type; // "video", "audio"
        QString codec; // "h264", "aac"
        QSize size;
        int channels = 0;
        int sampleRate = 0;
        qint64 bitRate = 0;
    };

    bool ok = false;
    QString error;
    QList<Stream> streams;
    double duration = 0; // of the file
    double videoDuration = 0;
    QList<double> videoTimes; // presentation times of the video packets, seconds, in file order
    QString videoTimeBase;

    static MovieProbe read(const QString &path);
    // The audio track (0-based among audio tracks) decoded to mono float at 48 kHz.
    static std::vector<float> audio(const QString &path, int track);
    // Size and checksum of every video packet, as the file stores them.
    static QStringList videoPackets(const QString &path);
    // The video decoded to 8-bit grey frames of the movie's size.
    static QList<QByteArray> greyFrames(const QString &path, QSize size);
    // One part of the video decoded to 8-bit grey frames of the part's size: a long movie's frames
    // whole would not fit in memory.
    static QList<QByteArray> greyFrames(const QString &path, const QRect &part);
    // The video decoded to 24-bit RGB frames of the movie's size.
    static QList<QImage> colourFrames(const QString &path, QSize size);
    // The power of one frequency in a stretch of samples (Goertzel), for telling tones apart.
    static double tonePower(const std::vector<float> &samples, double frequency, int sampleRate = 48000);
};
