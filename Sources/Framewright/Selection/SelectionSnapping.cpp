/*
 * Decides whether a selection snaps to objects and finds what it snaps to, leaving the drawing to
 * the view. A snapshot becomes a grid on a worker, and hover searches, click lookups and trims
 * then run over that grid on the thread pool. Each job copies what it needs and its answer comes
 * back with a ticket, serial or image key, so an answer that has been overtaken can be told apart
 * and dropped. Setting a snapshot starts nothing: prepareSnapping() or unpackSnapshot() must
 * follow it. A new grid cancels earlier hover and trim work, then serves a waiting click, a
 * running drag or the resting pointer.
 */
#include "Framewright/Selection/SelectionSnapping.h"

#include "Framewright/Selection/SnapSpace.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Geometry/Rects.h"
#include "FramewrightPixels/ObjectSnap/SnapStill.h"

#include <QTimer>
#include <QtConcurrent>

#include <utility>

namespace {

// How long the pointer must be quiet: 600 ms before the still is asked for, 40 ms before the
// object under it is searched.
constexpr int restMilliseconds = 600;
constexpr int hoverRestMilliseconds = 40;
constexpr int trimTolerance = 13;
// Ahead of the hover searches, trims and grids waiting in the pool.
constexpr int clickPriority = 1;

} // namespace

// Ctrl held at the start sets both the down and the stale flag, so snapping() keeps giving the
// default until noteCommand() sees the key up. A mode that does not snap has its default forced to
// false as well.
SelectionSnapping::SelectionSnapping(
    bool snaps, bool snapsByDefault, bool controlHeld, qreal scale, Scene scene, QObject *parent)
    : QObject(parent)
    , m_scene(std::move(scene))
    , m_scale(scale)
    , m_snaps(snaps)
    , m_snapsByDefault(snaps && snapsByDefault)
    , m_commandDown(controlHeld)
    , m_commandStale(controlHeld)
{
    m_restWork = new QTimer(this);
    m_restWork->setSingleShot(true);
    m_restWork->setInterval(restMilliseconds);
    connect(m_restWork, &QTimer::timeout, this, &SelectionSnapping::stillNeeded);
    m_hoverWork = new QTimer(this);
    m_hoverWork->setSingleShot(true);
    m_hoverWork->setTimerType(Qt::PreciseTimer);
    m_hoverWork->setInterval(hoverRestMilliseconds);
    connect(m_hoverWork, &QTimer::timeout, this, &SelectionSnapping::findHoverObject);
}

SelectionSnapping::~SelectionSnapping() = default;

bool SelectionSnapping::snapping() const
{
    if (!m_snaps)
        return false;
    // A fresh Ctrl inverts the default and a stale one leaves it. With the default on, fresh gives
    // false == true, so off, and stale gives true == true, so on. With the default off, fresh
    // gives false == false, so on.
    return m_commandDown ? m_commandStale == m_snapsByDefault : m_snapsByDefault;
}

bool SelectionSnapping::noteCommand(Qt::KeyboardModifiers modifiers)
{
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    // Ctrl is still tracked in a mode that does not snap, but nothing can turn over, so the answer
    // is false.
    if (!m_snaps) {
        if (!command)
            m_commandStale = false;
        m_commandDown = command;
        return false;
    }
    const bool before = snapping();
    if (!command) {
        m_commandStale = false;
        m_commandDown = false;
    } else {
        m_commandDown = true;
    }
    const bool after = snapping();
    if (before == after)
        return false;
    // Searches and highlight belong to the state just left. No signal is sent for the cleared
    // highlight: the caller draws again when this returns true.
    m_hoverWork->stop();
    m_restWork->stop();
    m_hoverRequests.invalidate();
    m_hoverObject.reset();
    m_hoverFoundAt.reset();
    // Turning snapping on acts at once instead of waiting for the next pointer move: the grid is
    // readied and, if one is there already, the object under the pointer is searched.
    if (after) {
        prepareSnapping();
        findHoverObject();
    }
    return true;
}

void SelectionSnapping::prepareSnapping()
{
    if (!snapping())
        return;
    // Without a snapshot the request goes out as a signal, and whoever answers it has to call in
    // again once the snapshot is set.
    if (!m_snapshot.isNull())
        unpackSnapshot();
    else
        Q_EMIT stillNeeded();
}

SnapSpace SelectionSnapping::snapSpace() const
{
    // The pixel width comes from the grid in use, not from the newest snapshot, because the
    // searches answer in that grid's pixels while a newer one is still being made.
    return SnapSpace::of(m_scene.size(), m_still ? std::optional<int>(m_still->grid().width()) : std::nullopt, m_scale);
}

void SelectionSnapping::unpackSnapshot()
{
    if (!snapping() || m_snapshot.isNull())
        return;
    const qint64 key = m_snapshot.cacheKey();
    // One build per image: the key matches either the grid in use or the one on its way. A newer
    // image overwrites m_unpacking, which is how gridArrived() knows the older result is to be
    // dropped.
    if (m_gridImage == key || m_unpacking == key)
        return;
    m_unpacking = key;
    // The grid in use, if any, serves until the new one is ready.
    const QImage image = m_snapshot;
    const qreal scale = SnapSpace::of(m_scene.size(), image.width(), m_scale).scale;
    whenReady(QtConcurrent::run([image, scale] { return ObjectSnap::SnapStill::make(image, scale); }), this,
        [this, key](std::shared_ptr<const ObjectSnap::SnapStill> still) { gridArrived(key, std::move(still)); });
}

void SelectionSnapping::gridArrived(qint64 imageKey, std::shared_ptr<const ObjectSnap::SnapStill> still)
{
    // A snapshot replaced while its grid was being made is dropped.
    if (m_unpacking != imageKey)
        return;
    m_unpacking.reset();
    m_still = std::move(still);
    // Noted even when the worker returned no grid, so that the same image is not tried again and
    // again.
    m_gridImage = imageKey;
    // Answers worked out on the grid before are out of date.
    m_hoverRequests.invalidate();
    forgetTrims();
    Q_EMIT gridChanged();
    if (m_pendingClick) {
        // The click is taken out before it is replayed. With no grid it is dropped here, since
        // takeObject() would only store it again.
        const QPointF click = *std::exchange(m_pendingClick, std::nullopt);
        if (m_still)
            takeObject(click);
    } else if (m_scene.drawingNewArea()) {
        Q_EMIT drawAgain();
    } else {
        findHoverObject();
    }
}

std::optional<QRectF> SelectionSnapping::snapped(const QRectF &rect) const
{
    if (!snapping() || !m_still)
        return std::nullopt;
    const SnapSpace space = snapSpace();
    const std::optional<PixelRect> trimmed = m_still->trim(space.pixels(rect), trimTolerance);
    return trimmed ? std::optional<QRectF>(space.points(*trimmed)) : std::nullopt;
}

std::function<std::optional<QRectF>(const QRectF &)> SelectionSnapping::trimForDrag()
{
    // Cleared at each step and set again by trimmedSoFar(), so settleTrim() sees an area only if
    // the latest step was really trimmed.
    m_trimDrawn.reset();
    if (!snapping() || !m_still)
        return {};
    return [this](const QRectF &drawn) { return trimmedSoFar(drawn); };
}

std::optional<QRectF> SelectionSnapping::trimmedSoFar(const QRectF &drawn)
{
    m_trimDrawn = drawn;
    if (m_trimmed && m_trimmed->drawn == drawn)
        return m_trimmed->trimmed;
    // Trimming a large plain area at 4K takes longer than a frame: a worker does it, and the pointer
    // moves on meanwhile.
    if (m_trimWanted != drawn) {
        m_trimWanted = drawn;
        askForTrim();
    }
    // Until the answer comes the newest one stands in, cut to the area now drawn.
    if (m_trimmed && m_trimmed->trimmed) {
        // A trim of (10, 10) sized 50 × 50, for an area now drawn from (0, 0) sized 40 × 40,
        // stands in as (10, 10) sized 30 × 30.
        const QRectF inside = m_trimmed->trimmed->intersected(drawn);
        if (!inside.isEmpty())
            return inside;
    }
    return std::nullopt;
}

void SelectionSnapping::askForTrim()
{
    if (!m_still || !m_trimWanted || (m_trimmed && m_trimmed->drawn == *m_trimWanted))
        return;
    const std::optional<quint64> ticket = m_trimRequests.ask();
    // No ticket means a trim is already running. Its end reports `again`, and trimAnswered() then
    // asks for whatever area is wanted by that time, skipping the ones between.
    if (!ticket)
        return;
    const QRectF drawn = *m_trimWanted;
    const SnapSpace space = snapSpace();
    const PixelRect pixels = space.pixels(drawn);
    std::shared_ptr<const ObjectSnap::SnapStill> still = m_still;
    whenReady(QtConcurrent::run([still, space, pixels]() -> std::optional<QRectF> {
        const std::optional<PixelRect> trimmed = still->trim(pixels, trimTolerance);
        return trimmed ? std::optional<QRectF>(space.points(*trimmed)) : std::nullopt;
    }),
        this, [this, ticket = *ticket, drawn](const std::optional<QRectF> &trimmed) {
            trimAnswered(ticket, drawn, trimmed);
        });
}

void SelectionSnapping::trimAnswered(quint64 ticket, const QRectF &drawn, const std::optional<QRectF> &trimmed)
{
    const bool current = m_trimRequests.isCurrent(ticket);
    const SerialRequests::Outcome outcome = m_trimRequests.finish(ticket);
    if (outcome == SerialRequests::Outcome::drop)
        return;
    // An answer for an area drawn a moment ago still stands in well until the next one comes.
    if (current)
        m_trimmed = Trim { drawn, trimmed };
    if (outcome == SerialRequests::Outcome::again)
        askForTrim();
    if (current && m_scene.drawingNewArea())
        Q_EMIT drawAgain();
}

bool SelectionSnapping::settleTrim()
{
    // The area the release takes is the exact trim of the last area drawn, not a stand-in.
    if (!m_trimDrawn || (m_trimmed && m_trimmed->drawn == *m_trimDrawn) || !snapping() || !m_still)
        return false;
    // Worked out on this thread, so the release waits for it. Storing it under the drawn area lets
    // the repeated drag step find an exact match, and the invalidation keeps a late worker answer
    // from replacing it.
    m_trimmed = Trim { *m_trimDrawn, snapped(*m_trimDrawn) };
    m_trimWanted = m_trimDrawn;
    m_trimRequests.invalidate();
    return true;
}

void SelectionSnapping::forgetTrims()
{
    m_trimRequests.invalidate();
    m_trimWanted.reset();
    m_trimmed.reset();
    m_trimDrawn.reset();
}

void SelectionSnapping::pressed()
{
    // The highlight and the place it was found are left alone, because the view reads them on
    // release to take the object without a second search. A grid being built goes on too.
    m_pendingClick.reset();
    m_clickLookup.reset();
    m_hoverWork->stop();
    m_hoverRequests.invalidate();
    forgetTrims();
}

void SelectionSnapping::takeObject(const QPointF &point)
{
    if (!m_still) {
        // The click waits for the grid.
        m_pendingClick = point;
        if (snapping())
            prepareSnapping();
        return;
    }
    // A new serial for each lookup lets a later click or press outdate this one; clickAnswered()
    // compares it before anything is sent.
    const quint64 lookup = ++m_clickSerial;
    m_clickLookup = lookup;
    const SnapSpace space = snapSpace();
    const QPoint pixel = space.pixel(point);
    std::shared_ptr<const ObjectSnap::SnapStill> still = m_still;
    // The user waits on a click: it goes ahead of the hover searches and trims queued on the pool.
    whenReady(
        QtConcurrent::task([still, space, pixel] { return space.objectRect(still->object(pixel.x(), pixel.y())); })
            .withPriority(clickPriority)
            .spawn(),
        this, [this, lookup](const std::optional<QRectF> &found) { clickAnswered(lookup, found); });
}

void SelectionSnapping::clickAnswered(quint64 lookup, const std::optional<QRectF> &found)
{
    if (m_clickLookup != lookup)
        return;
    m_clickLookup.reset();
    if (found)
        Q_EMIT objectFound(*found);
}

void SelectionSnapping::pointerMoved(const std::optional<QPointF> &pointer, bool stillTaken, bool idle)
{
    if (!snapping())
        return;
    // Each move starts the timers over, so they fire after the last move and not during the
    // motion.
    if (!stillTaken)
        m_restWork->start();
    if (idle) {
        if (m_hoverObject && pointer && !Rects::contains(*m_hoverObject, *pointer))
            m_hoverObject.reset();
        m_hoverWork->start();
    }
}

void SelectionSnapping::findHoverObject()
{
    const std::optional<QPointF> pointer = m_scene.restingPointer();
    // The pointer is read afresh here, as a timer, a new grid or a finished search may call this
    // after the view has moved on.
    if (!snapping() || !pointer || !m_still || !Rects::contains(QRectF(QPointF(), m_scene.size()), *pointer))
        return;
    // One search at a time: a rest during a search is searched once more when it ends.
    const std::optional<quint64> ticket = m_hoverRequests.ask();
    if (!ticket)
        return;
    const QPointF at = *pointer;
    const SnapSpace space = snapSpace();
    const QPoint pixel = space.pixel(at);
    std::shared_ptr<const ObjectSnap::SnapStill> still = m_still;
    whenReady(
        QtConcurrent::run([still, space, pixel] { return space.objectRect(still->object(pixel.x(), pixel.y())); }),
        this, [this, ticket = *ticket, at](const std::optional<QRectF> &found) { hoverAnswered(ticket, at, found); });
}

void SelectionSnapping::hoverAnswered(quint64 ticket, const QPointF &at, const std::optional<QRectF> &found)
{
    switch (m_hoverRequests.finish(ticket)) {
    case SerialRequests::Outcome::again:
        findHoverObject();
        return;
    case SerialRequests::Outcome::drop:
        return;
    case SerialRequests::Outcome::apply:
        break;
    }
    if (!snapping() || m_scene.restingPointer() != at)
        return;
    // Set even when nothing was found: the view then knows this point has been searched and does
    // not look there again on a click.
    m_hoverFoundAt = at;
    if (found != m_hoverObject) {
        m_hoverObject = found;
        Q_EMIT hoverChanged();
    }
    Q_EMIT hoverSearched();
}

void SelectionSnapping::forgetHover()
{
    m_hoverObject.reset();
    m_hoverFoundAt.reset();
}
