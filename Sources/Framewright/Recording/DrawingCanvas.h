#pragma once

#include "Framewright/Recording/DrawingCanvasPicture.h"
#include "Framewright/Recording/DrawingCanvasPointer.h"
#include "FramewrightCore/Ink/LiveInk.h"
#include "FramewrightCore/Recording/DrawingOptions.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QLineEdit>
class PreferencesStore;
struct EditorAnnotation;

// The marks drawn over a recorded area during one take, in a widget the size of the area: pen and
// marker strokes, arrows, boxes, ellipses, labels, numbered steps, redaction covers, the laser and
// the spotlight. Marks are kept in LiveInk; each finished mark is drawn once by the editor's renderer
// into a picture of its own, and paint events only copy pictures into the dirty rectangles. Points
// are the widget's own (top-left origin, y down), which are also the ink's.
//
// Without a compositor the window cannot be translucent: translucent marks are drawn solid, fades
// end at once, there is no spotlight, and paintedRegion() tells the window which pixels to show.
//
// GUI thread only.
class DrawingCanvas : public QWidget
{
    Q_OBJECT

public:
    // Seconds on one monotonic clock.
    using Clock = std::function<double()>;
    // Asks for a grab of the area made before the time `at` (the clock's seconds); answers a null
    // image when there is none. The answer may come at once or later, in any order.
    using StillRequest = std::function<void(double at, std::function<void(const QImage &)> answer)>;

    struct Settings
    {
        InkTool tool = InkTool::pen;
        ClickColor color = ClickColor::red;
        InkSize size = InkSize::medium;
        InkFadeDelay fadeDelay = InkFadeDelay::three;
        InkRedaction redaction = InkRedaction::solid;
    };

    struct Cover
    {
        InkShape shape;
        QImage patch;
    };

    static constexpr double fadeDuration = LiveInk::fadeDuration;

    // preferences receives the redaction style the editor shares; none in tests that do not care.
    DrawingCanvas(QSize size, const Settings &settings, bool translucent, PreferencesStore *preferences,
        QWidget *parent = nullptr);
    ~DrawingCanvas() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setStillRequest(StillRequest request) { m_still = std::move(request); }

    bool isTranslucent() const { return m_translucent; }
    // Only the tools a window without a compositor can show (no spotlight there).
    bool offers(InkTool tool) const { return m_translucent || tool != InkTool::spotlight; }

    InkTool tool() const { return m_tool; }
    ClickColor color() const { return m_color; }
    InkSize inkSize() const { return m_size; }
    bool keep() const { return m_keep; }
    InkRedaction redaction() const { return m_redaction; }
    bool isDrawing() const { return m_drawing; }
    const LiveInk &ink() const { return m_ink; }
    bool hasMarks() const { return !m_ink.marks().isEmpty(); }

    void setTool(InkTool tool);
    // As a tool button or key chooses: the active laser or spotlight chosen again goes back to the
    // tool used before it.
    void chooseTool(InkTool tool);
    void setColor(ClickColor color);
    void setSize(InkSize size);
    void setKeep(bool keep);
    // Also writes the editor's shared choice, every time.
    void setRedaction(InkRedaction redaction);
    void setFadeDelay(InkFadeDelay delay);
    void setDrawing(bool drawing);

    LiveInk::Mark addMark(const InkShape &shape, const QImage &patch = {});
    void undo();
    void clear();
    void removeMark(qint64 id);

    // Covers in mark order with their pictures (null when none yet), to carry into a restarted take.
    QList<Cover> covers() const;
    void restore(const QList<Cover> &covers);
    bool hasCover(std::optional<qint64> id) const;
    struct CoverHit
    {
        qint64 id;
        QRectF rect;
    };
    // The cover added or moved last that holds the point.
    std::optional<CoverHit> cover(const QPointF &at) const;
    QImage patch(qint64 id) const { return m_patches.value(id); }

    // The pixels painted, for shaping a window without a compositor.
    QRegion paintedRegion() const;
    bool hasOpenLabel() const { return m_label != nullptr; }
    QLineEdit *labelField() const { return m_label; }

    // The largest of the size, a shape dragged from a to b; with square, both sides the larger extent.
    static QRectF box(const QPointF &a, const QPointF &b, bool square);
    // Where a label started at p is placed so that it stays inside a canvas of that size.
    static QPointF labelOrigin(const QPointF &p, QSizeF canvas, InkSize size);

    // Stops every timer; the canvas draws nothing new afterwards.
    void tearDown();

Q_SIGNALS:
    // Marks, tool, colour, size, keep or redaction style changed.
    void changed();
    void escapePressed();
    // The painted pixels changed (only emitted without a compositor).
    void paintedRegionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Picture = DrawingCanvasPicture;
    struct Leaving
    {
        Picture picture;
        double from = 0;
        double opacityAtStart = 1;
        double duration = 0;
    };
    struct Moving
    {
        qint64 id;
        QPointF start;
        QPointF offset;
        QRectF oldCoverRect;
        QImage oldPatch;
        int still = 0; // the move's still request, 0 for no cover
    };
    struct MoveStill
    {
        qint64 id = 0;
        QRectF oldRect;
        QImage oldPatch;
        QImage still;
        bool arrived = false;
        bool dropped = false;
    };

    double now() const;
    Picture render(const EditorAnnotation &annotation, bool labelText) const;
    EditorAnnotation annotationOf(const InkShape &shape, const QImage &patch) const;
    void showMark(const LiveInk::Mark &mark);
    void forget(qint64 id, double fadeSeconds);
    double opacity(const LiveInk::Mark &mark, double at) const;
    QPointF inkPoint(const QPointF &position) const;
    void updateDraft();
    void regionChanged();
    void expire();
    void animate();
    void updateAnimation();
    void updateCursor();
    void shapeDragged(const QPointF &p, bool square);

    void grabMark(const QPointF &p);
    void finishMove();

    void takePressStill();
    void refreshCover(qint64 id, const QImage &still, const QRectF &oldRect = {}, const QImage &oldPatch = {});
    void retakeCover(qint64 id, const QRectF &oldRect, const QImage &oldPatch, double at);

    void beginLabel(const QPointF &p);
    void styleLabel();
    void endLabel(bool keep);

    void follow(const QPointF &p);
    void hidePointerTools();
    QRect spotRect() const;

    void stepSize(bool larger);

    PreferencesStore *m_preferences;
    Clock m_clock;
    QElapsedTimer m_elapsed;
    StillRequest m_still;
    bool m_translucent;

    InkTool m_tool;
    ClickColor m_color;
    InkSize m_size;
    bool m_keep;
    InkRedaction m_redaction;
    bool m_drawing = false;
    InkTool m_toolBeforePointer;

    LiveInk m_ink;
    QHash<qint64, Picture> m_pictures;
    QHash<qint64, QImage> m_patches;
    QList<Leaving> m_leaving;

    std::optional<InkShape> m_draft;
    Picture m_draftPicture;
    std::optional<QPointF> m_dragStart;
    std::optional<Moving> m_moving;
    QHash<int, MoveStill> m_moveStills;
    int m_moveStillSerial = 0;

    QPointer<QLineEdit> m_label;
    QPointF m_labelOrigin;

    QImage m_pressStill;
    int m_presses = 0;
    QHash<int, qint64> m_awaitingStill; // mark by press number

    DrawingCanvasPointer m_pointerTools; // the laser and the spotlight

    QTimer m_expiry;
    QTimer m_frames; // at most 60 Hz: fades, leaving marks and the laser trail
};
