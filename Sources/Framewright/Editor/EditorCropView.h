#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class EditorCanvasView;
class EditorCropReadout;

// The overlay over the editor's page while a capture is cropped: everything of the image outside the
// crop rectangle dimmed, a frame with corner brackets, a size read-out, and handles on every edge and
// corner. It never crops by itself: Return or Enter asks for the crop (applyRequested), Escape for the
// end of cropping (cancelRequested), and whoever listens reads cropRect(). Undo and redo keys do
// nothing while it has the keyboard, so the history cannot change in the middle of a crop.
class EditorCropView : public QWidget
{
    Q_OBJECT

public:
    // Lies in the same parent as the canvas, whose geometry and image size drive everything.
    EditorCropView(EditorCanvasView *canvas, QWidget *parent);

    // In image points, origin at the image's top left; starts as the whole image.
    QRectF cropRect() const { return m_cropRect; }
    void setCropRect(const QRectF &rect);

    // Places the read-out again and repaints; the document view calls it after each of its layouts.
    void layoutCrop();

    // The crop rectangle in this view's coordinates, its edges on whole device pixels.
    QRectF frameRect() const;
    // The cursor a pointer at that place gets (what a press there would do).
    Qt::CursorShape cursorAt(const QPointF &point) const;
    const QWidget *readout() const;

    enum Edge { left = 1, right = 2, top = 4, bottom = 8 };
    Q_DECLARE_FLAGS(Edges, Edge)

Q_SIGNALS:
    void applyRequested();
    void cancelRequested();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Drag
    {
        Edges edges;
        bool drawsNew = false;
        QPointF start;
        QRectF rect;
    };

    double scale() const;
    QPointF imagePoint(const QPointF &point) const;
    QSizeF imageSize() const;
    void autoscroll(const QPointF &point);

    QPointer<EditorCanvasView> m_canvas;
    EditorCropReadout *m_readout = nullptr;
    QRectF m_cropRect;
    std::optional<Drag> m_drag;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EditorCropView::Edges)

// The crop's size in whole image points on a small glass capsule: "1280 × 720" and "px".
class EditorCropReadout : public QWidget
{
    Q_OBJECT

public:
    explicit EditorCropReadout(QWidget *parent = nullptr);
    void setSize(const QSize &size);
    QSize pointSize() const { return m_size; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont numberFont() const;
    QFont unitFont() const;

    QSize m_size;
};
