#pragma once

#include "Platform/Media/PlanarPicture.h"

#include <QFutureWatcher>
#include <QImage>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoFrameFormat>
#include <QWidget>

#include <memory>
#include <mutex>
#include <optional>

class QAudioOutput;
class QLabel;
class QSlider;
class QToolButton;
class QVideoFrame;
class QVideoSink;

// A movie with its sound and our own controls: play and pause, a position slider to seek, the time.
// The picture is painted from the decoded frames, so it shows on any X server, with or without a GPU.
// The movie plays once; the space bar and a click on the picture play and pause.
class MoviePlayerView : public QWidget
{
    Q_OBJECT

public:
    explicit MoviePlayerView(const QString &path, QWidget *parent = nullptr);
    ~MoviePlayerView() override;

    void play();
    void pause();
    void togglePlayback();
    // Stops and lets go of the file (a closed viewer keeps no decoder running).
    void release();

    bool isPlaying() const;
    qint64 position() const;
    qint64 duration() const;
    int framesShown() const { return m_framesShown; }
    QImage currentFrame() const { return m_frame; }

Q_SIGNALS:
    // The file could not be played; the text says why.
    void failed(const QString &reason);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Converts frames on the thread that delivers them and hands the pictures to the view while it
    // lives; it outlives the view for as long as the decoder holds it.
    struct FrameRelay
    {
        std::mutex lock;
        PlanarPicture converter;
        QPointer<MoviePlayerView> view; // read and cleared on the GUI thread only

        QImage convert(const QVideoFrame &frame);
        static std::optional<PlanarPicture::Layout> layoutOf(QVideoFrameFormat::PixelFormat format);
    };

    void showFrame(const QImage &image);
    void showFirstFrame(const QString &path);
    void refreshControls();
    QRect pictureRect() const;

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoSink *m_sink = nullptr;
    QWidget *m_controls = nullptr;
    QToolButton *m_playButton = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_time = nullptr;
    std::shared_ptr<FrameRelay> m_relay;
    QImage m_frame;
    int m_framesShown = 0;
    bool m_seeking = false;
};
