/*
 * Plays a library file as a series of pictures painted in a widget. show() opens the file on the
 * decoder pool, and requestFrame() fetches one frame there, displays it and starts the timer that
 * asks for the next, so a playback never queues frames ahead. stop() clears the state and raises
 * m_generation, by which answers belonging to an earlier playback are recognised and dropped.
 */
#include "Framewright/Library/LibraryLivePreview.h"

#include "FramewrightCore/Concurrency/WhenReady.h"
#include "Platform/Media/FfmpegFrameLoop.h"

#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Frames larger than a preview can show are scaled down as they are decoded.
constexpr int previewPixels = 1024;

} // namespace

LibraryLivePreview::LibraryLivePreview(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // With one thread, opening and decoding run strictly in turn, so no two tasks use a frame loop
    // at once.
    m_decoder.setMaxThreadCount(1);
    // Each frame sets its own wait, so the timer is started anew every time.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &LibraryLivePreview::requestFrame);
}

LibraryLivePreview::~LibraryLivePreview()
{
    stop();
    // A decode that is already running is not interrupted; destruction waits for it to finish.
    m_decoder.waitForDone();
}

void LibraryLivePreview::show(const QString &path, LibraryMediaKind kind)
{
    // Asking again for the same path does not restart it. After stop() the remembered path is
    // empty, so the file can be shown afresh.
    if (path == m_shown)
        return;
    stop();
    m_shown = path;
    if ((m_reduceMotion && m_reduceMotion()) || kind == LibraryMediaKind::image)
        return;
    // Read after stop(), which has just raised it, so this number belongs to the new playback.
    const int generation = m_generation;
    QPointer<LibraryLivePreview> self(this);
    const QFuture<std::shared_ptr<FfmpegFrameLoop>> opened = QtConcurrent::run(
        &m_decoder, [path] { return std::shared_ptr<FfmpegFrameLoop>(FfmpegFrameLoop::open(path, previewPixels)); });
    whenReady(opened, this, [self, generation](std::shared_ptr<FfmpegFrameLoop> loop) {
        if (!self || generation != self->m_generation || !loop)
            return;
        self->m_loop = std::move(loop);
        self->requestFrame();
    });
}

void LibraryLivePreview::stop()
{
    // If a file was opened under generation 4, this makes it 5, and the late answer carrying 4 is
    // ignored.
    ++m_generation;
    m_tick.stop();
    m_loop.reset();
    m_shown.clear();
    m_frame = QImage();
    m_lastSeconds = 0;
    m_framesShown = 0;
    update();
}

void LibraryLivePreview::requestFrame()
{
    if (!m_loop)
        return;
    const int generation = m_generation;
    // The task shares ownership, so stop() may release m_loop while the frame is still being
    // decoded.
    std::shared_ptr<FfmpegFrameLoop> loop = m_loop;
    QPointer<LibraryLivePreview> self(this);
    // A frame without a picture stands for the end of the file (or a decoding that failed).
    const QFuture<FfmpegFrameLoop::Frame> next
        = QtConcurrent::run(&m_decoder, [loop] { return loop->next().value_or(FfmpegFrameLoop::Frame {}); });
    whenReady(next, this, [self, generation](const FfmpegFrameLoop::Frame &frame) {
        if (!self || generation != self->m_generation)
            return;
        if (frame.image.isNull()) {
            // Only the loop is let go: the last picture stays on view and no further tick is
            // started.
            self->m_loop.reset();
            return;
        }
        // The wait before the next frame follows the file's own timing; a jump back means it looped.
        const double gap = frame.seconds - self->m_lastSeconds;
        // A gap of 0.5 seconds waits 500 ms, 3 seconds is cut to 1000 ms and 0.001 is raised to 10
        // ms. A first frame at time 0 has no gap and waits 40 ms.
        const int wait = gap > 0 ? int(std::clamp(gap, 0.01, 1.0) * 1000) : 40;
        self->m_lastSeconds = frame.seconds;
        self->m_frame = frame.image;
        ++self->m_framesShown;
        self->update();
        self->m_tick.start(wait);
    });
}

void LibraryLivePreview::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull())
        return;
    // The whole frame stays visible, letterboxed within the view.
    const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    // Half the spare space goes on each side: a 1000 × 500 frame in a 400 × 400 view is drawn 400
    // × 200, starting 100 pixels down.
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}
