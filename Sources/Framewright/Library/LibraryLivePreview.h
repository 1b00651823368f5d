#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class FfmpegFrameLoop;

// Plays a movie or an animated GIF of the library silently and in a loop over the inspector's still
// thumbnail. It is decoration only: it never takes the pointer, so clicks, drags and scrolls reach what
// lies beneath; showing nothing (an image, reduced motion, an unreadable file) leaves the thumbnail
// visible. Frames are decoded on a worker thread of its own. GUI thread only.
class LibraryLivePreview : public QWidget
{
    Q_OBJECT

public:
    explicit LibraryLivePreview(QWidget *parent = nullptr);
    ~LibraryLivePreview() override;

    // The system's reduce-motion setting, read when a new file is shown; off by default.
    void setReduceMotionSource(std::function<bool()> source) { m_reduceMotion = std::move(source); }

    // Starts the preview of a file; the file already shown plays on undisturbed.
    void show(const QString &path, LibraryMediaKind kind);
    // Ends the preview and forgets the file.
    void stop();

    QString shownPath() const { return m_shown; }
    bool isPlaying() const { return m_loop != nullptr; }
    // Frames put on screen since the current file started (tests).
    int framesShown() const { return m_framesShown; }
    QImage currentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void requestFrame();

    std::function<bool()> m_reduceMotion;
    QString m_shown;
    std::shared_ptr<FfmpegFrameLoop> m_loop;
    QThreadPool m_decoder;
    QTimer m_tick;
    QImage m_frame;
    double m_lastSeconds = 0;
    int m_generation = 0;
    int m_framesShown = 0;
};
