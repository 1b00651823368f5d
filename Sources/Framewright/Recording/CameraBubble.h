#pragma once

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Recording/CameraBubbleFinish.h"
#include "Framewright/Recording/RecordBarPreviews.h"
#include "Platform/Capture/CameraReader.h"
#include "Platform/Recording/CaptureDevices.h"

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>

#include <optional>

class CameraBubbleView;
class CapturePlatform;

// The live camera picture in a small floating bubble inside the recorded area. It lies on screen in
// the area, so the recording takes it into the movie. The user drags it anywhere inside the area and
// clicks it to let the camera fill the area, and again to shrink it back. The camera is read on a
// thread of its own (CameraReader); this object and its window live on the GUI thread. A camera that
// cannot be opened, or goes away, closes the bubble's window and says so once. Areas and frames are
// in global points with y upwards, as the selection reports them.
class CameraBubble : public QObject, public LiveCameraBubble
{
    Q_OBJECT

public:
    // The message when a camera cannot be used.
    static QString unavailableText(const QString &cameraName);

    // Shows the bubble at once and starts the camera. `platform` tells whether the bubble's window is
    // on the display; notices: none says nothing on failure.
    CameraBubble(const CaptureDevice &device, const CameraInput &input, const RecordingSettings &settings,
        const QRectF &area, int level, CapturePlatform &platform, Notices *notices, QObject *parent = nullptr);
    ~CameraBubble() override;

    // LiveCameraBubble
    QRectF area() const override { return m_area; }
    void setArea(const QRectF &area) override;
    void apply(CameraShape shape, CameraSize size, bool mirror) override;
    void setLevel(int level) override;
    QWidget *window() const override;

    CameraShape shape() const { return m_shape; }
    CameraSize size() const { return m_size; }
    bool fillsArea() const { return m_fillsArea; }
    std::optional<QPointF> anchor() const { return m_anchor; }
    // Where the bubble lies (or is heading, while it moves), in global points with y upwards.
    QRectF frame() const { return m_frame; }
    // The rounding of the corners and the rim, in points.
    double cornerRadius() const;
    double rimWidth() const;
    // Pictures the camera has delivered so far.
    int picturesShown() const { return m_picturesShown; }
    // False once the camera failed or went away; the window is then closed for good.
    bool isLive() const { return m_live; }

    // What a press and release without moving does: fill the area, or shrink back.
    void toggleFill();
    // What dragging does: moves the bubble by `delta` (points, y upwards), kept inside the area.
    void drag(QPointF delta);

Q_SIGNALS:
    void pictureShown();
    // The camera failed or went away; the window is closed.
    void ended();

private:
    void place(bool animated);
    void handLayersOver();
    void showFrame(const QRectF &frame, bool animated);
    void end(const QString &title, const QString &message);

    CaptureDevice m_device;
    QPointer<Notices> m_notices;
    CameraBubbleView *m_view = nullptr;
    QPointer<HUDPanel> m_panel;
    CameraBubbleFinish m_finish;
    std::unique_ptr<CameraReader> m_reader;
    QPointer<QPropertyAnimation> m_motion;
    CameraShape m_shape = CameraShape::circle;
    CameraSize m_size = CameraSize::medium;
    std::optional<QPointF> m_anchor;
    bool m_fillsArea = false;
    QRectF m_area;
    QRectF m_frame;
    int m_level = 0;
    int m_picturesShown = 0;
    bool m_live = true;
};
