#pragma once

#include "Framewright/Editor/EditorCropView.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>

#include <optional>

class EditorCanvasView;
class EditorPageView;
class PreferencesStore;
class QNativeGestureEvent;

// The editor's zoomable document: the capture shown as a page with a soft shadow on the editor's
// background, centred with at least 40 points around it, with the canvas lying exactly over the page.
// Zoom is either fit (the page follows the window, never above 100 %) or a fixed factor; every zoom
// change keeps the picture point under its anchor (the pointer, or the centre) where it was.
//
// Gestures: a pinch and the smart-zoom gesture where the X server delivers them (XInput 2.4 touchpads),
// and the wheel with Alt or Ctrl held.
class EditorDocumentView : public QScrollArea
{
    Q_OBJECT

public:
    EditorDocumentView(const QImage &image, const QSizeF &pointSize, PreferencesStore *preferences = nullptr,
        QWidget *parent = nullptr);
    ~EditorDocumentView() override;

    EditorCanvasView *canvas() const { return m_canvas; }
    // The widget that scrolls: the page with the canvas, the overlay and the crop view. Anchors and
    // geometry below are in its coordinates.
    QWidget *page() const;

    // The chosen factor (view points per image point); nothing means fit.
    std::optional<double> zoom() const { return m_zoom; }
    // The factor at which the picture fits the visible area with 40 points around it, at most 1, at least 0.05.
    double fitScale() const;
    // zoom() or, at fit, fitScale().
    double effectiveScale() const;
    // Sets the zoom (nothing = fit), kept between EditorZoom's limits, with the anchor held in place
    // (the visible centre when none is given). Commits a label being typed.
    void setZoom(std::optional<double> zoom, std::optional<QPointF> anchor = std::nullopt);
    // Sizes and places everything for the current zoom and space.
    void relayout();

    // Starts cropping: the crop view lies over everything; the caller connects its signals and calls
    // endCrop() when cropping ends.
    EditorCropView *beginCrop();
    void endCrop();
    EditorCropView *cropView() const { return m_cropView; }

    // Whether the page shows the picture's pixels unsmoothed now.
    bool showsPixels() const;
    // The rectangle of the page (and canvas) inside page().
    QRect pageRect() const;

Q_SIGNALS:
    // The effective scale changed (reported once per change).
    void scaleChanged(double scale);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Pinch and smart zoom, wherever on the document they land.
    bool nativeGesture(QNativeGestureEvent *event);
    QSizeF availableSpace() const;
    QPointF pageAnchor(const QPointF &viewportPoint) const;

    EditorPageView *m_page = nullptr;
    EditorCanvasView *m_canvas = nullptr;
    std::optional<double> m_zoom;
    QPointer<EditorCropView> m_cropView;
    std::optional<double> m_reportedScale;
    bool m_layingOut = false;
};
