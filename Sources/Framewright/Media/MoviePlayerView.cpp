/*
 * Plays a movie by taking decoded frames from a video sink, turning them into images and painting
 * them above a strip of controls. Each frame is converted on the thread that delivers it, then
 * posted to the GUI thread, where showFrame() stores it and asks for a repaint. The relay between
 * the two threads is shared, and its view pointer is the switch: once release() or the destructor
 * clears it, late frames are dropped. Until the player delivers something, a separately read first
 * frame fills the picture. Player signals drive the controls through refreshControls(), while the
 * slider drives the player, with m_seeking keeping the two from fighting over the handle.
 */
#include "Framewright/Media/MoviePlayerView.h"

#include "Framewright/Design/SymbolIcons.h"
#include "FramewrightCore/Library/LibraryFormat.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/PlanarPicture.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int controlsHeight = 36;

// Qt's GStreamer backend needs codec plugins Debian does not install with Qt, and renders nothing
// without them; its FFmpeg backend decodes with the FFmpeg the recorder already uses. The choice is
// read when the first media object is made, so it is made here, before that; a user's own choice in
// the environment stands.
void chooseMediaBackend()
{
    // An unset variable and an empty one both count as no choice.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace

MoviePlayerView::MoviePlayerView(const QString &path, QWidget *parent) : QWidget(parent)
{
    chooseMediaBackend();
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of an opaque widget, so the view must cover itself:
    // paintEvent() fills the picture area and the controls strip fills its own background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Movie"));

    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    // Frames are converted where the decoder hands them over, not on the GUI thread; Qt's own
    // conversion renders through a graphics context, which takes seconds to make on a server without
    // a GPU and tens of milliseconds a frame after that.
    m_relay = std::make_shared<FrameRelay>();
    m_relay->view = this;
    // The direct connection runs the lambda on the emitting thread, which is what keeps conversion
    // off the GUI thread. The lambda owns a share of the relay, so a frame arriving while the view
    // goes away still has a converter to use.
    connect(
        m_sink, &QVideoSink::videoFrameChanged, m_sink,
        [relay = m_relay](const QVideoFrame &frame) {
            QImage image = relay->convert(frame);
            if (image.isNull())
                return;
            // The picture is posted to the application object because the view must not be touched
            // from this thread. The relay's view pointer is read when the event runs on the GUI
            // thread, and the weak pointer lets a queued picture lapse if the relay is gone by
            // then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak = std::weak_ptr<FrameRelay>(relay), image] {
                    if (const std::shared_ptr<FrameRelay> alive = weak.lock(); alive && alive->view)
                        alive->view->showFrame(image);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);

    m_controls = new QWidget(this);
    m_controls->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(8, 2, 8, 2);
    m_playButton = new QToolButton(m_controls);
    m_playButton->setAutoRaise(true);
    // Neither the button nor the slider takes focus, so the space bar keeps reaching
    // keyPressEvent() after either has been clicked.
    m_playButton->setFocusPolicy(Qt::NoFocus);
    connect(m_playButton, &QToolButton::clicked, this, &MoviePlayerView::togglePlayback);
    m_slider = new QSlider(Qt::Horizontal, m_controls);
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setAccessibleName(QStringLiteral("Position"));
    // While the handle is held, position updates from the player are ignored; otherwise they would
    // pull it back from under the pointer.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_seeking = true; });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        // Cleared before the seek, so that the position change it causes refreshes the controls
        // again.
        m_seeking = false;
        m_player->setPosition(m_slider->value());
    });
    // sliderMoved comes from the user's dragging and not from setValue(), so refreshControls() can
    // move the handle without causing a seek.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { m_player->setPosition(value); });
    m_time = new QLabel(m_controls);
    m_time->setTextFormat(Qt::PlainText);
    row->addWidget(m_playButton);
    row->addWidget(m_slider, 1);
    row->addWidget(m_time);

    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MoviePlayerView::refreshControls);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MoviePlayerView::refreshControls);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this] {
        if (!m_seeking)
            refreshControls();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString &reason) { emit failed(reason); });
    // The source is set after the connections above, so early duration, state and error signals
    // find their slots.
    m_player->setSource(QUrl::fromLocalFile(path));
    refreshControls();
    showFirstFrame(path);
}

void MoviePlayerView::showFirstFrame(const QString &path)
{
    // The player hands over no frame before it plays: until then the picture is the movie's first
    // frame, read away from this thread, unless the player's own frames came first.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A late result is discarded when the player has already shown a frame, when the read gave
        // no result, or when release() has cleared the view pointer. An accepted one does not
        // raise m_framesShown, which counts the player's frames alone.
        if (m_framesShown > 0 || watcher->future().resultCount() == 0 || !m_relay->view)
            return;
        m_frame = watcher->result();
        update(pictureRect());
    });
    // The future is set after the signal is connected, so a quick read cannot finish unnoticed.
    watcher->setFuture(QtConcurrent::run([path] { return FfmpegFirstFrameReader().firstFrame(path, 0); }));
}

MoviePlayerView::~MoviePlayerView()
{
    // A QPointer clears itself only when the base class destructors run; clearing it here stops
    // frames from reaching a view that is already partly destroyed.
    m_relay->view = nullptr;
}

void MoviePlayerView::play()
{
    // At the end, playing again starts from the beginning.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void MoviePlayerView::pause()
{
    m_player->pause();
}

void MoviePlayerView::togglePlayback()
{
    if (isPlaying())
        pause();
    else
        play();
}

// The relay is cut off before the player stops, so frames already queued are dropped. The link is
// not restored by play(): a released view keeps its last picture.
void MoviePlayerView::release()
{
    m_relay->view = nullptr;
    m_player->stop();
    m_player->setSource(QUrl());
}

bool MoviePlayerView::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 MoviePlayerView::position() const
{
    return m_player->position();
}

qint64 MoviePlayerView::duration() const
{
    return m_player->duration();
}

QImage MoviePlayerView::FrameRelay::convert(const QVideoFrame &source)
{
    if (!source.isValid())
        return {};
    // Mapping needs a non-const frame; the copy shares the same picture data.
    QVideoFrame frame = source;
    const std::optional<PlanarPicture::Layout> layout = layoutOf(frame.pixelFormat());
    // Layouts the converter has no name for take Qt's own slower conversion.
    if (!layout)
        return frame.toImage();
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    PlanarPicture::Planes planes;
    planes.size = frame.size();
    planes.layout = *layout;
    // Plane pointers are valid only while the frame is mapped, so conversion must finish before
    // unmap(). An NV12 frame, for example, has two planes and fills entries 0 and 1.
    for (int plane = 0; plane < std::min(frame.planeCount(), 4); ++plane) {
        planes.data[size_t(plane)] = frame.bits(plane);
        planes.strides[size_t(plane)] = frame.bytesPerLine(plane);
    }
    const QVideoFrameFormat format = frame.surfaceFormat();
    // Both are plain yes-or-no choices: a range not marked full, or a colour space other than
    // BT.709, leaves its flag false.
    planes.fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    planes.bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    // The converter belongs to the relay and is reused from frame to frame, so one conversion runs
    // at a time.
    const std::lock_guard guard(lock);
    QImage image = converter.toImage(planes);
    frame.unmap();
    return image;
}

std::optional<PlanarPicture::Layout> MoviePlayerView::FrameRelay::layoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return PlanarPicture::Layout::yuv420p;
    case QVideoFrameFormat::Format_YUV422P:
        return PlanarPicture::Layout::yuv422p;
    case QVideoFrameFormat::Format_NV12:
        return PlanarPicture::Layout::nv12;
    case QVideoFrameFormat::Format_NV21:
        return PlanarPicture::Layout::nv21;
    case QVideoFrameFormat::Format_P010:
        return PlanarPicture::Layout::p010;
    // The X formats share the byte order of their alpha counterparts and differ only in the fourth
    // byte being unused, so each pair maps to one layout.
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
        return PlanarPicture::Layout::bgra;
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        return PlanarPicture::Layout::rgba;
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_XRGB8888:
        return PlanarPicture::Layout::argb;
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
        return PlanarPicture::Layout::abgr;
    default:
        return std::nullopt;
    }
}

void MoviePlayerView::showFrame(const QImage &image)
{
    m_frame = image;
    ++m_framesShown;
    update(pictureRect());
}

void MoviePlayerView::refreshControls()
{
    const bool playing = isPlaying();
    m_playButton->setIcon(SymbolIcons::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    m_playButton->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_playButton->setAccessibleName(m_playButton->toolTip());
    // The range is set before the value because a slider clamps its value to the range. Times are
    // in milliseconds: a position of 61500 is handed to the label as 61.5 seconds. An unknown
    // duration gives a range of 0 to 0.
    m_slider->setRange(0, int(std::max<qint64>(m_player->duration(), 0)));
    // State and duration changes also arrive during a drag and are not filtered by their
    // connections, so the handle is guarded here as well.
    if (!m_seeking)
        m_slider->setValue(int(m_player->position()));
    m_time->setText(QStringLiteral("%1 / %2").arg(LibraryFormat::duration(m_player->position() / 1000.0),
        LibraryFormat::duration(m_player->duration() / 1000.0)));
}

QRect MoviePlayerView::pictureRect() const
{
    // Painting, repaint requests and click tests share this area. A view 400 high leaves 364 for
    // the picture; one shorter than the controls leaves 0, not a negative height.
    return QRect(0, 0, width(), std::max(0, height() - controlsHeight));
}

void MoviePlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = pictureRect();
    painter.fillRect(area, Qt::black);
    if (m_frame.isNull())
        return;
    // The whole picture is fitted without distortion and the rest stays black: 1920 by 1080 in an
    // 800 by 364 area becomes 647 by 364, with bars at the sides.
    QSize fitted = m_frame.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

void MoviePlayerView::keyPressEvent(QKeyEvent *event)
{
    // Space with a modifier, like other keys, goes to the base class, which lets the parent widget
    // have it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        togglePlayback();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MoviePlayerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        togglePlayback();
    QWidget::mouseReleaseEvent(event);
}

void MoviePlayerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strip is in no layout, so it is pinned to the bottom edge by hand on each resize.
    m_controls->setGeometry(0, height() - controlsHeight, width(), controlsHeight);
}
