/*
 * Lets the user draw marks, labels, covers and pointer effects on a widget, and fades marks away
 * with time. Mouse events build m_draft, the release hands it to m_ink through addMark(), and
 * showMark() renders it into m_pictures, from which paintEvent() draws. A slow timer expires old
 * marks and a fast one runs while something animates. Patches and pictures are kept by mark id
 * beside m_ink, so a change to a mark has to reach those maps too. Images for covers come through
 * callbacks that may arrive after the cover is finished, moved or gone.
 */
#include "Framewright/Recording/DrawingCanvas.h"

#include "Framewright/Editor/EditorAnnotation.h"
#include "Framewright/Editor/EditorRedactionChoice.h"
#include "Framewright/Recording/CoverPatches.h"
#include "Framewright/Recording/DrawingCanvasPointer.h"
#include "Framewright/Recording/InkShapeAnnotation.h"
#include "Platform/Keys/FirstPresses.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double undoFadeSeconds = 0.12;
constexpr double clearFadeSeconds = 0.2;

} // namespace

DrawingCanvas::DrawingCanvas(
    QSize size, const Settings &settings, bool translucent, PreferencesStore *preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_translucent(translucent)
    , m_tool(settings.tool)
    , m_color(settings.color)
    , m_size(settings.size)
    , m_keep(settings.fadeDelay == InkFadeDelay::never)
    , m_redaction(settings.redaction)
    , m_toolBeforePointer(InkTools::followsPointer(settings.tool) ? InkTool::pen : settings.tool)
    , m_ink(settings.fadeDelay)
{
    // A starting tool that offers() refuses gives way to m_toolBeforePointer, which is the pen
    // when the settings name a tool that follows the pointer.
    if (!offers(m_tool))
        m_tool = m_toolBeforePointer;
    m_elapsed.start();
    resize(size);
    // Without tracking, moves with no button down would not arrive, and the laser and spotlight
    // could not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_expiry.setInterval(200);
    connect(&m_expiry, &QTimer::timeout, this, &DrawingCanvas::expire);
    m_expiry.start();
    m_frames.setInterval(16);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &DrawingCanvas::animate);
}

DrawingCanvas::~DrawingCanvas() = default;

// Seconds from m_clock if one is set, otherwise since construction. Mark ages, trail points and
// image requests share this scale, so times from another clock must not be mixed in.
double DrawingCanvas::now() const
{
    return m_clock ? m_clock() : m_elapsed.nsecsElapsed() / 1e9;
}

void DrawingCanvas::tearDown()
{
    m_expiry.stop();
    m_frames.stop();
}

// --- properties ---

void DrawingCanvas::setTool(InkTool tool)
{
    if (tool == m_tool || !offers(tool))
        return;
    // Tools that follow the pointer are not remembered, so going from pen to laser to spotlight
    // still leads back to the pen.
    if (!InkTools::followsPointer(tool))
        m_toolBeforePointer = tool;
    // These three must run before m_tool changes: hidePointerTools() reads the old tool to decide
    // whether a spotlight has to fade out.
    finishMove();
    endLabel(true);
    hidePointerTools();
    m_tool = tool;
    updateCursor();
    updateAnimation();
    Q_EMIT changed();
}

// Choosing the active pointer tool again switches it off: with the pen in use, laser and then
// laser ends on the pen. Choosing another kind of tool again changes nothing, as setTool() returns
// early.
void DrawingCanvas::chooseTool(InkTool tool)
{
    setTool(tool == m_tool && InkTools::followsPointer(tool) ? m_toolBeforePointer : tool);
}

void DrawingCanvas::setColor(ClickColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    styleLabel();
    Q_EMIT changed();
}

void DrawingCanvas::setSize(InkSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    styleLabel();
    if (m_pointerTools.pointer && m_tool == InkTool::spotlight)
        update();
    Q_EMIT changed();
}

// Takes effect for marks added from now on, since addMark() passes the flag to m_ink with each new
// mark.
void DrawingCanvas::setKeep(bool keep)
{
    if (keep == m_keep)
        return;
    m_keep = keep;
    Q_EMIT changed();
}

// The style is copied into a cover when the mouse is pressed, so covers already drawn keep theirs.
// An unchanged value is still saved and announced.
void DrawingCanvas::setRedaction(InkRedaction redaction)
{
    m_redaction = redaction;
    if (m_preferences)
        EditorRedactionChoice::save(m_preferences, InkShapeAnnotation::redactionMode(redaction));
    Q_EMIT changed();
}

void DrawingCanvas::setFadeDelay(InkFadeDelay delay)
{
    if (delay == m_ink.fadeDelay())
        return;
    m_ink.setFadeDelay(delay);
    update();
    updateAnimation();
}

// Turning drawing off settles what is open: a held mark is dropped where it is and typed text
// becomes a mark, but a shape still being dragged is discarded.
void DrawingCanvas::setDrawing(bool drawing)
{
    if (drawing == m_drawing)
        return;
    m_drawing = drawing;
    if (!drawing) {
        finishMove();
        endLabel(true);
        hidePointerTools();
        m_draft.reset();
        m_dragStart.reset();
        updateDraft();
    }
    updateCursor();
    updateAnimation();
}

void DrawingCanvas::updateCursor()
{
    if (!m_drawing) {
        unsetCursor();
        return;
    }
    switch (m_tool) {
    case InkTool::laser:
    case InkTool::spotlight:
        setCursor(Qt::BlankCursor);
        break;
    case InkTool::text:
        setCursor(Qt::IBeamCursor);
        break;
    case InkTool::move:
        setCursor(m_moving ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        break;
    default:
        setCursor(Qt::CrossCursor);
        break;
    }
}

// --- marks and pictures ---

EditorAnnotation DrawingCanvas::annotationOf(const InkShape &shape, const QImage &patch) const
{
    return InkShapeAnnotation::annotation(shape, patch);
}

DrawingCanvas::Picture DrawingCanvas::render(const EditorAnnotation &annotation, bool labelText) const
{
    return Picture::of(annotation, rect(), devicePixelRatioF(), !m_translucent, labelText);
}

// Renders the mark and replaces its cached picture. The old rectangle is read first, because both
// places need repainting when a mark has moved or changed size.
void DrawingCanvas::showMark(const LiveInk::Mark &mark)
{
    const QRect old = m_pictures.value(mark.id).rect;
    Picture picture = render(annotationOf(mark.shape, m_patches.value(mark.id)), true);
    const QRect now = picture.rect;
    m_pictures.insert(mark.id, std::move(picture));
    update(old);
    update(now);
    regionChanged();
    updateAnimation();
}

LiveInk::Mark DrawingCanvas::addMark(const InkShape &shape, const QImage &patch)
{
    const LiveInk::Mark mark = m_ink.add(shape, now(), m_keep);
    // showMark() looks the patch up by id, so it has to be stored first.
    if (!patch.isNull())
        m_patches.insert(mark.id, patch);
    showMark(mark);
    Q_EMIT changed();
    return mark;
}

// A held mark stays fully visible, whatever its age. On a translucent canvas the fade is gradual;
// otherwise the mark stays whole until the fade time is over and then vanishes. Halfway through a
// gradual fade x is 0.5 and the opacity is already down to 0.25.
double DrawingCanvas::opacity(const LiveInk::Mark &mark, double at) const
{
    if (m_moving && m_moving->id == mark.id)
        return 1;
    const std::optional<double> start = m_ink.fadeStart(mark);
    if (!start || at <= *start)
        return 1;
    if (!m_translucent)
        return at < *start + fadeDuration ? 1 : 0;
    const double x = std::clamp((at - *start) / fadeDuration, 0.0, 1.0);
    // Ease-out: quick at first, gentle at the end.
    return (1 - x) * (1 - x);
}

// Takes away the cached picture of a mark that has left m_ink. On a translucent canvas it moves to
// m_leaving, where it fades without its mark; with fadeSeconds 0 or an opaque canvas it is gone at
// the next paint.
void DrawingCanvas::forget(qint64 id, double fadeSeconds)
{
    auto found = m_pictures.find(id);
    if (found == m_pictures.end())
        return;
    Picture picture = std::move(*found);
    m_pictures.erase(found);
    const QRect where = picture.rect;
    if (m_translucent && fadeSeconds > 0 && !where.isEmpty()) {
        m_leaving.append(Leaving { std::move(picture), now(), 1, fadeSeconds });
        updateAnimation();
    }
    update(where);
    regionChanged();
}

void DrawingCanvas::undo()
{
    finishMove();
    const std::optional<LiveInk::Undone> undone = m_ink.undo();
    if (!undone)
        return;
    const qint64 id = undone->mark.id;
    if (undone->kind == LiveInk::Undone::Kind::moved) {
        // The place the cover leaves, and its picture there.
        const QImage oldPatch = m_patches.value(id);
        const QRectF oldRect = m_pictures.value(id).rect;
        // From here on m_pictures holds the restored place, so the old rectangle and patch had to
        // be copied above.
        showMark(undone->mark);
        if (undone->mark.shape.isRedaction())
            retakeCover(id, oldRect, oldPatch, now());
    } else {
        m_patches.remove(id);
        forget(id, undoFadeSeconds);
    }
    Q_EMIT changed();
}

void DrawingCanvas::clear()
{
    finishMove();
    const QList<LiveInk::Mark> removed = m_ink.clear();
    if (removed.isEmpty())
        return;
    for (const LiveInk::Mark &mark : removed) {
        m_patches.remove(mark.id);
        forget(mark.id, clearFadeSeconds);
    }
    Q_EMIT changed();
}

void DrawingCanvas::removeMark(qint64 id)
{
    finishMove();
    if (!m_ink.remove(id))
        return;
    m_patches.remove(id);
    forget(id, undoFadeSeconds);
    Q_EMIT changed();
}

void DrawingCanvas::expire()
{
    const QList<LiveInk::Mark> gone = m_ink.expire(now());
    for (const LiveInk::Mark &mark : gone)
        forget(mark.id, 0);
    updateAnimation();
    if (!gone.isEmpty())
        Q_EMIT changed();
}

// Starts the frame timer when something moves or fades and stops it otherwise, so an idle canvas
// wakes only for the 200 ms expiry tick. Code that begins an animation must call this, because
// animate() is driven by that timer alone.
void DrawingCanvas::updateAnimation()
{
    const double t = now();
    bool needed = !m_leaving.isEmpty() || m_pointerTools.spotFadeFrom.has_value()
        || (m_drawing && m_tool == InkTool::laser && (m_pointerTools.pointer || !m_pointerTools.trail.isEmpty()));
    // The lead of 0.25 s is longer than one 0.2 s expiry tick. For a fade starting at 10.0, ticks
    // at 9.7 and 9.9 find it on the second one, before it begins.
    if (m_translucent && !needed)
        for (const LiveInk::Mark &mark : m_ink.marks())
            if (const std::optional<double> start = m_ink.fadeStart(mark))
                // A fade about to begin starts the frames a little early: the expiry tick is coarse.
                if (t > *start - 0.25 && t < *start + fadeDuration + 0.05) {
                    needed = true;
                    break;
                }
    if (needed && !m_frames.isActive())
        m_frames.start();
    else if (!needed && m_frames.isActive())
        m_frames.stop();
}

void DrawingCanvas::animate()
{
    const double t = now();
    if (m_translucent)
        for (const LiveInk::Mark &mark : m_ink.marks())
            if (const std::optional<double> start = m_ink.fadeStart(mark))
                if (t >= *start - 0.02 && t < *start + fadeDuration + 0.05)
                    update(m_pictures.value(mark.id).rect);
    // Counts down because removeAt() shifts the later entries. The rectangle is marked for repaint
    // before the removal, so the last frame clears it.
    for (qsizetype i = m_leaving.size() - 1; i >= 0; --i) {
        update(m_leaving.at(i).picture.rect);
        if (t - m_leaving.at(i).from >= m_leaving.at(i).duration)
            m_leaving.removeAt(i);
    }
    if (m_tool == InkTool::laser && m_drawing) {
        if (m_pointerTools.dropOldTrail(t)) {
            update(m_pointerTools.painted);
            m_pointerTools.painted = m_pointerTools.laserRect(m_size);
            update(m_pointerTools.painted);
            regionChanged();
        }
    }
    if (m_pointerTools.spotFadeFrom) {
        update();
        if (t - *m_pointerTools.spotFadeFrom >= DrawingCanvasPointer::spotFadeSeconds)
            m_pointerTools.spotFadeFrom.reset();
    }
    updateAnimation();
}

void DrawingCanvas::regionChanged()
{
    if (!m_translucent)
        Q_EMIT paintedRegionChanged();
}

// Collects the area that shows ink: marks that still have opacity, the draft, the label field and
// the laser. A held mark is counted at its dragged place, as in paintEvent(), and the result is
// cut to the canvas.
QRegion DrawingCanvas::paintedRegion() const
{
    QRegion region;
    const double t = now();
    for (const LiveInk::Mark &mark : m_ink.marks()) {
        if (opacity(mark, t) <= 0)
            continue;
        QRegion painted = m_pictures.value(mark.id).region;
        if (m_moving && m_moving->id == mark.id)
            painted.translate(m_moving->offset.toPoint());
        region += painted;
    }
    region += m_draftPicture.region;
    if (m_label)
        region += m_label->geometry() & m_draftPicture.rect;
    if (m_drawing && m_tool == InkTool::laser)
        region += m_pointerTools.laserRegion(m_size);
    return region & rect();
}

// --- the mark being made ---

void DrawingCanvas::updateDraft()
{
    const QRect old = m_draftPicture.rect;
    if (!m_draft) {
        m_draftPicture = Picture();
    } else {
        QImage patch;
        if (m_draft->isRedaction())
            patch = CoverPatches::patch(*m_draft, m_pressStill, width());
        // While m_label exists the field itself shows the text, so the draft picture is made
        // without it; otherwise the words would appear twice.
        const bool labelText = !std::holds_alternative<InkShape::Text>(m_draft->kind) || !m_label;
        m_draftPicture = render(annotationOf(*m_draft, patch), labelText);
    }
    update(old);
    update(m_draftPicture.rect);
    regionChanged();
}

QPointF DrawingCanvas::inkPoint(const QPointF &position) const
{
    // A drag past the edge sticks to it: on an 800 wide canvas, x 830 becomes 800 and -5 becomes
    // 0.
    return QPointF(std::clamp(position.x(), 0.0, double(width())), std::clamp(position.y(), 0.0, double(height())));
}

// Turns two opposite corners into a rectangle without negative sides, whichever way the drag went.
// Square mode uses the longer side for both and keeps each direction: from 10,10 to 40,-5 the
// sides are 30 and -15, so the result is 30 by 30 at 10,-20.
QRectF DrawingCanvas::box(const QPointF &a, const QPointF &b, bool square)
{
    double dx = b.x() - a.x();
    double dy = b.y() - a.y();
    if (square) {
        const double m = std::max(std::abs(dx), std::abs(dy));
        dx = dx < 0 ? -m : m;
        dy = dy < 0 ? -m : m;
    }
    return QRectF(std::min(a.x(), a.x() + dx), std::min(a.y(), a.y() + dy), std::abs(dx), std::abs(dy));
}

// Pulls the label back from the right and bottom edges: on an 800 by 600 canvas with text size 24,
// the origin goes no further than 740,552. The inner max keeps the limit at 0 on a canvas too
// small for that margin.
QPointF DrawingCanvas::labelOrigin(const QPointF &p, QSizeF canvas, InkSize size)
{
    const double s = InkSizes::textSize(size);
    return QPointF(
        std::min(p.x(), std::max(0.0, canvas.width() - 60)), std::min(p.y(), std::max(0.0, canvas.height() - 2 * s)));
}

void DrawingCanvas::mousePressEvent(QMouseEvent *event)
{
    if (!m_drawing || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A click elsewhere keeps the open label. This comes before the switch because endLabel()
    // clears m_draft, which would wipe the new shape.
    endLabel(true);
    setFocus(Qt::MouseFocusReason);
    const QPointF p = inkPoint(event->position());
    m_dragStart = p;
    switch (m_tool) {
    case InkTool::move:
        grabMark(p);
        return;
    case InkTool::pen:
        m_draft = InkShape(InkShape::Pen { { p } }, m_color, m_size);
        break;
    case InkTool::marker:
        m_draft = InkShape(InkShape::Marker { { p } }, m_color, m_size);
        break;
    case InkTool::arrow:
        m_draft = InkShape(InkShape::Arrow { p, p }, m_color, m_size);
        break;
    case InkTool::rectangle:
        m_draft = InkShape(InkShape::Rectangle { QRectF(p, QSizeF()) }, m_color, m_size);
        break;
    case InkTool::circle:
        m_draft = InkShape(InkShape::Ellipse { QRectF(p, QSizeF()) }, m_color, m_size);
        break;
    case InkTool::text:
        beginLabel(p);
        return;
    case InkTool::step:
        m_draft = InkShape(InkShape::Step { m_ink.nextStep(), p }, m_color, m_size);
        break;
    case InkTool::redact:
        m_draft = InkShape(InkShape::Redaction { QRectF(p, QSizeF()), m_redaction }, m_color, m_size);
        takePressStill();
        break;
    case InkTool::laser:
    case InkTool::spotlight:
        m_draft.reset();
        follow(p);
        break;
    }
    updateDraft();
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = inkPoint(event->position());
    if (!(event->buttons() & Qt::LeftButton)) {
        follow(p);
        return;
    }
    if (m_moving) {
        const QRect before = m_pictures.value(m_moving->id).rect.translated(m_moving->offset.toPoint());
        // Whole points keep the offset exact in toPoint(), which shifts the picture, so the
        // picture and the offset later given to drop() agree.
        m_moving->offset = QPointF(std::round(p.x() - m_moving->start.x()), std::round(p.y() - m_moving->start.y()));
        update(before);
        update(m_pictures.value(m_moving->id).rect.translated(m_moving->offset.toPoint()));
        regionChanged();
        return;
    }
    if (InkTools::followsPointer(m_tool)) {
        follow(p);
        return;
    }
    shapeDragged(p, event->modifiers() & Qt::ShiftModifier);
}

void DrawingCanvas::shapeDragged(const QPointF &p, bool square)
{
    // With a label open the draft belongs to styleLabel(), so dragging must leave it alone.
    if (!m_dragStart || !m_draft || m_label)
        return;
    const QPointF s = *m_dragStart;
    InkShape &draft = *m_draft;
    if (auto *pen = std::get_if<InkShape::Pen>(&draft.kind)) {
        if (QLineF(pen->points.last(), p).length() < 1.5)
            return;
        pen->points.append(p);
    } else if (auto *marker = std::get_if<InkShape::Marker>(&draft.kind)) {
        // Shift throws away the path so far and keeps a straight line from the press to the
        // pointer. If Shift is let go during the drag, new points continue from the end of that
        // line.
        if (square)
            marker->points = { s, p };
        else if (QLineF(marker->points.last(), p).length() < 1.5)
            return;
        else
            marker->points.append(p);
    } else if (auto *arrow = std::get_if<InkShape::Arrow>(&draft.kind)) {
        arrow->head = p;
    } else if (auto *rectangle = std::get_if<InkShape::Rectangle>(&draft.kind)) {
        rectangle->rect = box(s, p, square);
    } else if (auto *ellipse = std::get_if<InkShape::Ellipse>(&draft.kind)) {
        ellipse->rect = box(s, p, square);
    } else if (auto *step = std::get_if<InkShape::Step>(&draft.kind)) {
        step->point = p;
    } else if (auto *cover = std::get_if<InkShape::Redaction>(&draft.kind)) {
        cover->rect = box(s, p, square);
    } else {
        return;
    }
    updateDraft();
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_moving) {
        finishMove();
        return;
    }
    // The release of the click that opened a label arrives here. The draft has to stay, as it is
    // the bubble behind the field.
    if (m_label) {
        m_dragStart.reset();
        return;
    }
    if (m_draft && !m_draft->isEmpty()) {
        if (m_draft->isRedaction()) {
            // If there is no patch yet, the mark is still added and filed under its press number,
            // so the callback in takePressStill() can fill it in later.
            const QImage patch = CoverPatches::patch(*m_draft, m_pressStill, width());
            const LiveInk::Mark mark = addMark(*m_draft, patch);
            if (patch.isNull())
                m_awaitingStill.insert(m_presses, mark.id);
        } else {
            addMark(*m_draft);
        }
    }
    m_draft.reset();
    m_dragStart.reset();
    updateDraft();
}

void DrawingCanvas::leaveEvent(QEvent *event)
{
    hidePointerTools();
    QWidget::leaveEvent(event);
}

// --- moving ---

void DrawingCanvas::grabMark(const QPointF &p)
{
    const double t = now();
    const std::optional<LiveInk::Mark> mark
        = m_ink.mark(p, t, [this](const LiveInk::Mark &m) { return annotationOf(m.shape, {}).drawingBounds(); });
    if (!mark || !m_pictures.contains(mark->id))
        return;
    // The matching drop() is made by finishMove(), which acts only while m_moving is set, so
    // nothing may return between here and that assignment.
    m_ink.hold(mark->id);
    Moving moving { mark->id, p, {}, {}, {}, 0 };
    if (const auto *cover = std::get_if<InkShape::Redaction>(&mark->shape.kind)) {
        moving.oldCoverRect = cover->rect;
        moving.oldPatch = m_patches.value(mark->id);
        if (m_still) {
            // The grab from before the move began still shows what the new place holds.
            moving.still = ++m_moveStillSerial;
            // Stored before the request, so a callback that runs at once still finds its entry.
            m_moveStills.insert(moving.still, MoveStill { mark->id, cover->rect, moving.oldPatch, {}, false, false });
            QPointer<DrawingCanvas> self(this);
            const int serial = moving.still;
            m_still(t, [self, serial](const QImage &image) {
                if (!self)
                    return;
                auto found = self->m_moveStills.find(serial);
                if (found == self->m_moveStills.end())
                    return;
                found->still = image;
                found->arrived = true;
                // Whichever comes second does the refresh: if the mark has already been dropped it
                // happens here, otherwise finishMove() does it when it sees arrived. The entry is
                // copied because erase() invalidates found.
                if (found->dropped) {
                    const MoveStill done = *found;
                    self->m_moveStills.erase(found);
                    self->refreshCover(done.id, done.still, done.oldRect, done.oldPatch);
                }
            });
        }
    }
    m_moving = moving;
    update(m_pictures.value(mark->id).rect);
    updateCursor();
}

void DrawingCanvas::finishMove()
{
    if (!m_moving)
        return;
    const Moving moving = *m_moving;
    // Cleared first, so that painting and opacity() treat the mark as settled. The old picture is
    // still cached at this point, which lets the next line mark its dragged place for repaint.
    m_moving.reset();
    update(m_pictures.value(moving.id).rect.translated(moving.offset.toPoint()));
    const std::optional<LiveInk::Mark> dropped = m_ink.drop(moving.id, moving.offset, now());
    if (dropped)
        showMark(*dropped);
    if (moving.still) {
        auto found = m_moveStills.find(moving.still);
        if (found != m_moveStills.end()) {
            // Without a real move the cover keeps its patch, so the image is not needed.
            if (moving.offset.isNull() || !dropped) {
                m_moveStills.erase(found);
            } else if (found->arrived) {
                const MoveStill done = *found;
                m_moveStills.erase(found);
                refreshCover(done.id, done.still, done.oldRect, done.oldPatch);
            } else {
                found->dropped = true;
            }
        }
    }
    updateCursor();
    Q_EMIT changed();
}

// --- covers ---

void DrawingCanvas::takePressStill()
{
    // The number tells the images of successive presses apart. If press 3 was released without a
    // patch, its image goes to the finished cover; if press 3 is simply the latest, the image goes
    // to the draft; an image from an older press that no cover waits for is dropped.
    const int press = ++m_presses;
    m_pressStill = QImage();
    if (!m_still)
        return;
    // The image can arrive after the canvas is destroyed, and the QPointer is then null.
    QPointer<DrawingCanvas> self(this);
    m_still(now(), [self, press](const QImage &image) {
        if (!self)
            return;
        if (self->m_awaitingStill.contains(press)) {
            const qint64 id = self->m_awaitingStill.take(press);
            self->refreshCover(id, image);
        } else if (press == self->m_presses) {
            self->m_pressStill = image;
            self->updateDraft();
        }
    });
}

// Rebuilds a cover's patch from an image and redraws it. The mark is looked up again by id, since
// it may have gone while the image was under way. When an old patch is given,
// CoverPatches::moved() also takes the old place and patch into account. If the result is null,
// the present patch stays.
void DrawingCanvas::refreshCover(qint64 id, const QImage &still, const QRectF &oldRect, const QImage &oldPatch)
{
    const QList<LiveInk::Mark> &marks = m_ink.marks();
    const auto mark = std::find_if(marks.begin(), marks.end(), [id](const LiveInk::Mark &m) { return m.id == id; });
    if (mark == marks.end())
        return;
    const auto *cover = std::get_if<InkShape::Redaction>(&mark->shape.kind);
    if (!cover)
        return;
    QImage patch = CoverPatches::patch(mark->shape, still, width());
    if (!oldPatch.isNull())
        patch = CoverPatches::moved(patch, cover->rect, oldPatch, oldRect);
    if (patch.isNull())
        return;
    m_patches.insert(id, patch);
    if (m_pictures.contains(id))
        showMark(*mark);
}

void DrawingCanvas::retakeCover(qint64 id, const QRectF &oldRect, const QImage &oldPatch, double at)
{
    if (!m_still)
        return;
    QPointer<DrawingCanvas> self(this);
    m_still(at, [self, id, oldRect, oldPatch](const QImage &image) {
        if (self)
            self->refreshCover(id, image, oldRect, oldPatch);
    });
}

QList<DrawingCanvas::Cover> DrawingCanvas::covers() const
{
    QList<Cover> result;
    for (const LiveInk::Mark &mark : m_ink.redactions())
        result.append(Cover { mark.shape, m_patches.value(mark.id) });
    return result;
}

void DrawingCanvas::restore(const QList<Cover> &covers)
{
    for (const Cover &cover : covers)
        addMark(cover.shape, cover.patch);
}

bool DrawingCanvas::hasCover(std::optional<qint64> id) const
{
    if (!id)
        return false;
    for (const LiveInk::Mark &mark : m_ink.marks())
        if (mark.id == *id)
            return mark.shape.isRedaction();
    return false;
}

// Searches from the last cover to the first, so the later of two overlapping covers is the one
// hit.
std::optional<DrawingCanvas::CoverHit> DrawingCanvas::cover(const QPointF &at) const
{
    const QList<LiveInk::Mark> covers = m_ink.redactions();
    for (auto mark = covers.rbegin(); mark != covers.rend(); ++mark) {
        const QRectF r = std::get<InkShape::Redaction>(mark->shape.kind).rect;
        // Half-open, as every containment test.
        if (at.x() >= r.left() && at.x() < r.right() && at.y() >= r.top() && at.y() < r.bottom())
            return CoverHit { mark->id, r };
    }
    return std::nullopt;
}

// --- labels ---

void DrawingCanvas::beginLabel(const QPointF &p)
{
    m_labelOrigin = labelOrigin(p, QSizeF(QWidget::size()), m_size);
    auto *field = new QLineEdit(this);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    field->installEventFilter(this);
    m_label = field;
    connect(field, &QLineEdit::textChanged, this, &DrawingCanvas::styleLabel);
    connect(field, &QLineEdit::editingFinished, this, [this, field] {
        // editingFinished also fires when the field loses focus; the test skips a field that is no
        // longer the open label.
        if (m_label == field)
            endLabel(true);
    });
    styleLabel();
    field->show();
    field->setFocus(Qt::MouseFocusReason);
}

void DrawingCanvas::styleLabel()
{
    if (!m_label)
        return;
    const double s = InkSizes::textSize(m_size);
    m_label->setFont(EditorAnnotation::labelFont(s));
    const QColor fill = InkShapeAnnotation::color(m_color);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Text, EditorAnnotation::textColor(fill));
    m_label->setPalette(palette);
    // The placeholder word gives an empty label a bubble of usable width. endLabel() reads the
    // field instead, so an empty label leaves no mark.
    const QString text = m_label->text().isEmpty() ? QStringLiteral("Text") : m_label->text();
    const QRectF bubble = EditorAnnotation::labelRect(text, m_labelOrigin, s);
    // With s at 24, padX is 16 and lineHeight 29, so before rounding the field starts 14 right of
    // the bubble's left edge and 5.5 below its top. The extra s in the width gives the text some
    // room to spare.
    const double padX = std::round(2 * s / 3);
    const double lineHeight = std::ceil(1.2 * s);
    m_label->setGeometry(QRectF(bubble.left() + padX - 2, bubble.top() + std::round(s / 3) - (lineHeight - s) / 2,
        bubble.width() - 2 * padX + 4 + s, lineHeight)
                             .toAlignedRect());
    m_draft = InkShape(InkShape::Text { text, m_labelOrigin }, m_color, m_size);
    updateDraft();
}

void DrawingCanvas::endLabel(bool keep)
{
    if (!m_label)
        return;
    QLineEdit *field = m_label;
    // Cleared before the field is touched, because moving the focus or hiding the field can fire
    // editingFinished, which would call back in here. The signals are cut off below for the same
    // reason.
    m_label = nullptr;
    field->removeEventFilter(this);
    field->disconnect(this);
    const QString text = field->text().trimmed();
    if (field->hasFocus())
        setFocus(Qt::OtherFocusReason);
    field->hide();
    // Deleted later, since this can run inside one of the field's own events or signals.
    field->deleteLater();
    m_draft.reset();
    updateDraft();
    if (keep && !text.isEmpty())
        addMark(InkShape(InkShape::Text { text, m_labelOrigin }, m_color, m_size));
}

// Sees the field's keys before the field does. Escape drops the text, Return and Enter keep it,
// and returning true stops the key there, so Escape in a label does not emit escapePressed().
bool DrawingCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape) {
            endLabel(false);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            endLabel(true);
            return true;
        }
        if (mods & Qt::ControlModifier) {
            // Ctrl shortcuts belong to the canvas, not to the field's own editing.
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- keys ---

void DrawingCanvas::stepSize(bool larger)
{
    setSize(larger ? InkSizes::larger(m_size) : InkSizes::smaller(m_size));
}

// Escape is reported even when drawing is off; other keys do nothing then.
void DrawingCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    if (!m_drawing)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool others = mods & (Qt::AltModifier | Qt::MetaModifier);
    if (mods & Qt::ControlModifier) {
        if (others)
            return;
        const int key = event->key();
        if (key == Qt::Key_Z && !(mods & Qt::ShiftModifier)) {
            // With a label open, Ctrl+Z discards that label and leaves the finished marks alone.
            if (m_label)
                endLabel(false);
            else
                undo();
        } else if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
            stepSize(true);
        } else if (key == Qt::Key_Minus || key == Qt::Key_Underscore) {
            stepSize(false);
        }
        return;
    }
    if (others || event->key() < Qt::Key_A || event->key() > Qt::Key_Z)
        return;
    const QString c = QString(QChar(event->key())).toLower();
    // Tested before the Shift check, so B works with Shift as well.
    if (c == QLatin1String("b")) {
        setRedaction(InkRedaction::solid);
        setTool(InkTool::redact);
        return;
    }
    if (mods & Qt::ShiftModifier)
        return;
    if (c == QLatin1String("e")) {
        // A held key clears once per press, never what was drawn while it was held.
        if (FirstPresses::isFirstPress(*event))
            clear();
    } else if (c == QLatin1String("k")) {
        m_keep = !m_keep;
        Q_EMIT changed();
    } else if (const std::optional<InkTool> tool = InkTools::forKey(c)) {
        chooseTool(*tool);
    }
}

// --- laser and spotlight ---

void DrawingCanvas::follow(const QPointF &p)
{
    if (!m_drawing || !InkTools::followsPointer(m_tool))
        return;
    if (m_tool == InkTool::spotlight) {
        // Outside the lit circle the dimming stays as it was: only the old and the new circle change.
        const bool wasShown = m_pointerTools.pointer || m_pointerTools.spotFadeFrom;
        // wasShown is read before this reset, because a circle that is still fading counts as
        // shown.
        m_pointerTools.spotFadeFrom.reset();
        if (wasShown)
            update(spotRect());
        m_pointerTools.pointer = p;
        m_pointerTools.spotCentre = p;
        if (wasShown)
            update(spotRect());
        else
            update();
        return;
    }
    m_pointerTools.pointer = p;
    m_pointerTools.trail.append(DrawingCanvasPointer::TrailPoint { p, now() });
    // The area painted last is refreshed along with the new one, otherwise the old end of the
    // trail would stay on screen.
    update(m_pointerTools.painted);
    m_pointerTools.painted = m_pointerTools.laserRect(m_size);
    update(m_pointerTools.painted);
    regionChanged();
    updateAnimation();
}

QRect DrawingCanvas::spotRect() const
{
    return m_pointerTools.spotRect(m_size);
}

void DrawingCanvas::hidePointerTools()
{
    m_pointerTools.trail.clear();
    // Needs a pointer that is still set, so a second call does not restart a fade already running.
    if (m_tool == InkTool::spotlight && m_pointerTools.pointer && m_translucent)
        m_pointerTools.spotFadeFrom = now();
    m_pointerTools.pointer.reset();
    update(m_pointerTools.painted);
    m_pointerTools.painted = QRect();
    regionChanged();
    updateAnimation();
}

// --- painting ---

void DrawingCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    // Source mode replaces the pixels. With SourceOver a transparent fill would change nothing and
    // the last frame would remain.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirty, m_translucent ? QColor(Qt::transparent) : QColor(Qt::black));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = now();
    // One pass per stack level puts lower levels beneath higher ones, while marks of the same
    // level keep their order in m_ink.
    for (int level = 0; level < Picture::levels; ++level) {
        for (const LiveInk::Mark &mark : m_ink.marks()) {
            if (Picture::stackLevel(mark.shape) != level)
                continue;
            const Picture &picture = m_pictures.value(mark.id);
            QRect where = picture.rect;
            if (m_moving && m_moving->id == mark.id)
                where.translate(m_moving->offset.toPoint());
            if (picture.image.isNull() || !where.intersects(dirty))
                continue;
            const double alpha = opacity(mark, t);
            if (alpha <= 0)
                continue;
            painter.setOpacity(alpha);
            painter.drawImage(where, picture.image);
        }
    }
    for (const Leaving &leaving : m_leaving) {
        // A linear fade: 0.03 s into the 0.12 s of an undo, the opacity is 0.75.
        const double alpha = leaving.opacityAtStart * (1 - std::clamp((t - leaving.from) / leaving.duration, 0.0, 1.0));
        if (alpha <= 0 || !leaving.picture.rect.intersects(dirty))
            continue;
        painter.setOpacity(alpha);
        painter.drawImage(leaving.picture.rect, leaving.picture.image);
    }
    painter.setOpacity(1);
    if (!m_draftPicture.image.isNull() && m_draftPicture.rect.intersects(dirty))
        painter.drawImage(m_draftPicture.rect, m_draftPicture.image);
    if (m_drawing && m_tool == InkTool::laser)
        m_pointerTools.paintLaser(painter, m_size, m_color, m_translucent);
    if (m_translucent && m_tool == InkTool::spotlight && m_pointerTools.spotShows())
        m_pointerTools.paintSpotlight(painter, rect(), m_size, t);
}
