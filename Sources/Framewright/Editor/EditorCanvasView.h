#pragma once

#include "Framewright/Editor/EditorAnnotation.h"
#include "Framewright/Editor/EditorTool.h"
#include "FramewrightPixels/Redaction/EditorRedaction.h"

#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QUndoStack>
#include <QWidget>

#include <optional>

class PreferencesStore;

// The sheet on which one capture is marked up. It owns the document: the current picture without
// covers (source), the ordered marks, and the displayed picture with every redaction cover pasted in
// (image). It turns pointer gestures into marks with the current tool, moves marks, types labels in a
// small field, crops, and flattens the document into one picture.
//
// The canvas is transparent: the page under it (EditorDocumentView) shows image(); the canvas draws only
// the marks. Its geometry is the page at the current zoom, and all of its document work is in image
// points (origin top left, y down) whatever the zoom.
//
// Every change of the document is one step on the undo stack given by setUndoStack(), named as the user
// sees it ("Arrow", "Move", "Crop", …). Without a stack changes are made all the same.
class EditorCanvasView : public QWidget
{
    Q_OBJECT

public:
    // pointSize is the picture's size in image points; its pixel width over the point width is the
    // picture's pixels per point (a point width of 1 or less counts as 1). The last chosen redaction
    // mode is read from `preferences` (solid without), and "b" stores the mode there.
    EditorCanvasView(const QImage &image, const QSizeF &pointSize, PreferencesStore *preferences = nullptr,
        QWidget *parent = nullptr);
    ~EditorCanvasView() override;

    // The picture the editor was opened with; never changed.
    const QImage &original() const { return m_original; }
    // The current picture without covers: changes on crop and its undo.
    const QImage &source() const { return m_source; }
    // source() with every redaction cover pasted in; the same data as source() without covers.
    const QImage &image() const { return m_image; }
    QSizeF imageSize() const { return m_imageSize; }
    double pixelScale() const { return m_pixelScale; }

    EditorTool tool() const { return m_tool; }
    // Sets the tool and its cursor; an open label stays open (the owner commits it when it wants).
    void setTool(EditorTool tool);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    EditorRedactionMode redactionMode() const { return m_redactionMode; }
    void setRedactionMode(EditorRedactionMode mode) { m_redactionMode = mode; }

    void setUndoStack(QUndoStack *stack) { m_undoStack = stack; }

    // The committed marks, bottom first. A mark held by the move tool is not among them.
    const QList<EditorAnnotation> &annotations() const { return m_annotations; }
    // The document as it stands: the committed marks with a held mark at its place where it is now.
    QList<EditorAnnotation> currentAnnotations() const;
    // Whether anything would be lost by throwing the document away: a crop, or any mark (held ones too).
    bool differsFromOriginal() const;

    // Crops to a rectangle in image points; the marks move with the pixels. One undo step, "Crop".
    // Nothing happens for a rectangle that rounds to nothing or to the whole picture.
    void crop(const QRectF &rect);

    // Ends label typing; keeps a label whose text is not blank when asked.
    void endLabel(bool keep);
    bool isEditingLabel() const { return m_labelField != nullptr; }
    QLineEdit *labelField() const { return m_labelField; }

    // The flattened document at the pixel size of source(), every cover and mark in it (a held mark
    // where it is now); image() itself when there is nothing to draw over it. Absent while
    // pasting the covers has failed (image() then shows source()) or a picture cannot be made.
    std::optional<QImage> renderedImage() const;

    // The mark under a point in image points, with 6 screen points of slack.
    std::optional<int> markIndex(const QPointF &point) const;
    int nextStep() const;
    // Image points per widget point along x (the zoom's inverse).
    double imagePointsPerWidgetPoint() const;
    QPointF imagePoint(const QPointF &widgetPoint) const;

Q_SIGNALS:
    // A tool key changed the tool.
    void toolChanged(EditorTool tool);
    // image() was computed again (a cover changed, or the picture was cropped).
    void imageChanged();
    // The crop key was pressed; the key does nothing else while this signal has a receiver.
    void cropRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class EditorMarksCommand;
    friend class EditorContentCommand;

    // What a key does on the canvas.
    struct KeyMeaning
    {
        enum Action { none, pickTool, solidRedaction, crop } action = none;
        EditorTool tool = EditorTool::arrow;
    };
    KeyMeaning keyMeaning(const QKeyEvent *event) const;

    struct Held
    {
        int index = 0;
        EditorAnnotation mark;
        QPointF offset;
    };

    // The two steps through which the document changes, each one undoable.
    void replaceAnnotations(const QList<EditorAnnotation> &marks, const QString &actionName);
    void setContent(const QImage &source, const QList<EditorAnnotation> &marks, const QString &actionName);
    void storeAnnotations(const QList<EditorAnnotation> &marks);
    void storeContent(const QImage &source, const QList<EditorAnnotation> &marks);

    void updateImage();
    void grab(const QPointF &point);
    void carry(const QPointF &to, const QPointF &from);
    void putDown();
    void beginLabel(const QPointF &point);
    void layoutLabelField();
    void applyToolKey(EditorTool tool);
    void refreshCursor();

    // Redaction covers follow the pointer at most once per event-loop turn.
    void scheduleCover();
    void renderCover();
    void autoscroll(const QPointF &widgetPoint);
    // Repaints the part of the canvas over a rectangle of image points.
    void updateArea(const QRectF &imageRect);
    double widgetPointsPerImagePoint() const;

    const QImage m_original;
    QImage m_source;
    QImage m_image;
    QSizeF m_imageSize;
    const double m_pixelScale;
    EditorTool m_tool = EditorTool::arrow;
    QColor m_color;
    EditorRedactionMode m_redactionMode = EditorRedactionMode::solid;
    QList<EditorAnnotation> m_annotations;
    PreferencesStore *m_preferences = nullptr;
    QPointer<QUndoStack> m_undoStack;

    std::optional<EditorAnnotation> m_draft;
    std::optional<QPointF> m_dragStart;
    std::optional<Held> m_held;
    QPointer<QLineEdit> m_labelField;
    QPointF m_labelOrigin;
    std::optional<QRectF> m_pendingCover; // rectangle a drawn redaction waits to be covered in
    bool m_coverScheduled = false;

    QImage m_appliedSource;
    QList<RedactionPatch> m_appliedRedactions;
    bool m_isImageCurrent = true;
};
