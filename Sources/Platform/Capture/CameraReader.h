#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// Where a live camera picture comes from: an FFmpeg input device and what it opens. A V4L2 camera is
// ("video4linux2", "/dev/videoN"); any other libavdevice input goes through the same reading path.
struct CameraInput
{
    QByteArray format;
    QByteArray url;

    static CameraInput v4l2(const QString &node);

    friend bool operator==(const CameraInput &, const CameraInput &) = default;
};

struct CameraReaderShared;

// Reads one camera on a thread of its own: opening, decoding, scaling and cropping to the asked size
// (the picture fills it, cut at the long sides) and mirroring all happen there; the GUI thread only
// receives finished pictures. Neither opening nor closing ever blocks the owner: destroying the
// reader asks its thread to stop and returns at once, and the thread closes the device on its way out.
class CameraReader : public QObject
{
    Q_OBJECT

public:
    explicit CameraReader(CameraInput input, QObject *parent = nullptr);
    ~CameraReader() override;

    // Opens the device and starts delivering frames; returns at once. Only the first call counts.
    void start();
    // Pixel size of the frames handed over from now on; an empty size delivers nothing.
    void setFrameSize(QSize size);
    void setMirrored(bool mirrored);
    // Pictures handed over a second at most, so that a camera faster than the take never costs a
    // conversion and a paint the movie cannot show; 0 hands over every frame.
    void setMaximumRate(int perSecond);

    // A last step run on the reader's thread over each picture before it is handed over: it may
    // change the picture, and answers whether it also put the picture on screen by itself.
    using Finish = std::function<bool(QImage &picture)>;
    void setFinish(Finish finish);

Q_SIGNALS:
    // `onScreen`: the finishing step already showed it.
    void frameReady(const QImage &frame, bool onScreen);
    // The device could not be opened or read from the start; reason is FFmpeg's own text.
    void failed(const QString &reason);
    // The device stopped answering after it had delivered frames (unplugged, taken away).
    void lost();

private:
    std::shared_ptr<CameraReaderShared> m_shared;
    CameraInput m_input;
    bool m_started = false;
};
