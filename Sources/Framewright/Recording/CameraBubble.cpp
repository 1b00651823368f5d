#include "Framewright/Recording/CameraBubble.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Recording/CameraBubbleView.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Recording/CameraBubbleLayout.h"
#include "Platform/Capture/CapturePlatform.h"

namespace {

constexpr int motionMs = 250;
constexpr double circleShare = 0.5;
constexpr double roundedSquareShare = 0.22;
constexpr double rim = 2;

} // namespace

QString CameraBubble::unavailableText(const QString &cameraName)
{
    return QStringLiteral("Lumatrope could not use %1. Choose another camera in the record bar.").arg(cameraName);
}

CameraBubble::CameraBubble(const CaptureDevice &device, const CameraInput &input, const RecordingSettings &settings,
    const QRectF &area, int level, CapturePlatform &platform, Notices *notices, QObject *parent)
    : QObject(parent)
    , m_device(device)
    , m_notices(notices)
    // Pictures are written to the window directly only where it is on the display.
    , m_finish(platform.windowsOnDisplay())
    , m_shape(settings.cameraShape)
    , m_size(settings.cameraSize)
    , m_area(area)
    , m_level(level)
{
    m_view = new CameraBubbleView;
    m_view->setObjectName(QStringLiteral("cameraBubble"));
    m_panel = new HUDPanel(m_view, level);
    m_panel->setObjectName(QStringLiteral("cameraBubblePanel"));
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Camera Bubble"));
    // While the area is chosen, the selection covers the display with a window that bypasses the
    // window manager; a managed window would stay under it whatever its level, so the bubble
    // bypasses it too and is stacked by our own raising.
    m_panel->setWindowFlag(Qt::X11BypassWindowManagerHint);
    connect(m_view, &CameraBubbleView::dragged, this, [this](QPointF delta) { drag({ delta.x(), -delta.y() }); });
    connect(m_view, &CameraBubbleView::clicked, this, &CameraBubble::toggleFill);

    m_reader = std::make_unique<CameraReader>(input);
    m_reader->setMirrored(settings.mirror);
    // The bubble is on screen for the movie: pictures faster than its frames would never reach it.
    m_reader->setMaximumRate(settings.videoFPS);
    m_reader->setFinish(m_finish.step());
    connect(m_view, &CameraBubbleView::layersChanged, this, &CameraBubble::handLayersOver);
    connect(m_reader.get(), &CameraReader::frameReady, this, [this](const QImage &picture, bool onScreen) {
        if (!m_live)
            return;
        m_view->setPicture(picture, onScreen);
        ++m_picturesShown;
        Q_EMIT pictureShown();
    });
    connect(m_reader.get(), &CameraReader::failed, this,
        [this] { end(QStringLiteral("Camera unavailable"), unavailableText(m_device.name)); });
    connect(m_reader.get(), &CameraReader::lost, this, [this] {
        // Once the take owns the bubble (it lowered it from the choosing level), the take goes on.
        if (m_level < RecordBarPreviews::choosingLevel)
            end(QStringLiteral("Camera disconnected"), QStringLiteral("The recording goes on without the camera."));
        else
            end(QStringLiteral("Camera unavailable"), unavailableText(m_device.name));
    });

    place(false);
    m_panel->showOnTop();
    handLayersOver();
    m_reader->start();
}

CameraBubble::~CameraBubble()
{
    // The reader stops on its own thread; the window goes at once.
    m_reader.reset();
    delete m_panel.data();
}

QWidget *CameraBubble::window() const
{
    return m_panel;
}

double CameraBubble::cornerRadius() const
{
    if (m_fillsArea)
        return 0;
    return (m_shape == CameraShape::circle ? circleShare : roundedSquareShare) * m_frame.width();
}

double CameraBubble::rimWidth() const
{
    return m_fillsArea ? 0 : rim;
}

void CameraBubble::handLayersOver()
{
    // The window's id is only asked for once it exists: asking creates it.
    const bool created = m_panel && m_panel->testAttribute(Qt::WA_WState_Created);
    m_finish.setLayers(m_view->layers(), created ? quint32(m_panel->winId()) : 0);
}

void CameraBubble::setArea(const QRectF &area)
{
    if (area == m_area)
        return;
    m_area = area;
    place(false);
}

void CameraBubble::apply(CameraShape shape, CameraSize size, bool mirror)
{
    m_shape = shape;
    if (size != m_size) {
        m_size = size;
        m_anchor.reset();
    }
    if (m_reader)
        m_reader->setMirrored(mirror);
    place(true);
}

void CameraBubble::setLevel(int level)
{
    m_level = level;
    if (m_panel)
        m_panel->setLevel(level);
}

void CameraBubble::toggleFill()
{
    m_fillsArea = !m_fillsArea;
    place(true);
}

void CameraBubble::drag(QPointF delta)
{
    if (m_fillsArea || !m_panel)
        return;
    if (m_motion)
        m_motion->stop();
    m_frame = CameraBubbleLayout::keptInside(m_frame.translated(delta), m_area);
    m_anchor = CameraBubbleLayout::anchor(m_frame, m_area);
    m_panel->move(ScreenHelpers::fromModel(m_frame).topLeft());
}

void CameraBubble::place(bool animated)
{
    if (m_fillsArea) {
        m_frame = m_area;
    } else {
        const double side = CameraBubbleLayout::side(m_size, m_area);
        m_frame
            = m_anchor ? CameraBubbleLayout::frame(*m_anchor, side, m_area) : CameraBubbleLayout::start(m_size, m_area);
        m_anchor = CameraBubbleLayout::anchor(m_frame, m_area);
    }
    m_view->setOutline(
        m_fillsArea ? 0 : (m_shape == CameraShape::circle ? circleShare : roundedSquareShare), rimWidth());
    if (m_reader) {
        const qreal ratio = m_panel ? m_panel->devicePixelRatioF() : 1;
        m_reader->setFrameSize((m_frame.size() * ratio).toSize());
    }
    showFrame(m_frame, animated && !Motion::reduceMotion());
}

void CameraBubble::showFrame(const QRectF &frame, bool animated)
{
    if (!m_panel)
        return;
    if (m_motion)
        m_motion->stop();
    const QRect target = ScreenHelpers::fromModel(frame);
    if (!animated || !m_panel->isVisible()) {
        m_panel->setGeometry(target);
        return;
    }
    auto *motion = new QPropertyAnimation(m_panel.data(), "geometry", this);
    motion->setDuration(motionMs);
    motion->setEasingCurve(QEasingCurve::InOutCubic);
    motion->setStartValue(m_panel->geometry());
    motion->setEndValue(target);
    m_motion = motion;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void CameraBubble::end(const QString &title, const QString &message)
{
    if (!m_live)
        return;
    m_live = false;
    // The reader may be the sender of the signal that brought us here.
    if (m_reader)
        m_reader.release()->deleteLater();
    if (m_panel)
        m_panel->hidePanel();
    if (m_notices)
        m_notices->show(title, message, QStringLiteral("video.slash"));
    Q_EMIT ended();
}
