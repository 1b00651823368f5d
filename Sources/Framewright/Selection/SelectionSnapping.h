#pragma once

#include "FramewrightCore/Concurrency/SerialRequests.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
struct SnapSpace;

namespace ObjectSnap {
class SnapStill;
}

// Object snapping over one screen's selection: Ctrl turns it over while held (a key already down
// when the overlay opened counts only once released). The pixel grid of the snapshot is built on a
// worker once per image; the search for the object under the resting pointer or under a click, and
// the trim of a drawn area to its content, run on workers over it and answer only while still
// wanted. The view it serves tells what it shows through `Scene`. GUI thread only.
class SelectionSnapping : public QObject
{
    Q_OBJECT

public:
    // What the snapping asks of the view, read when it needs it.
    struct Scene
    {
        std::function<QSizeF()> size; // the view's, in overlay points
        // The pointer while it rests over the view with nothing drawn or chosen, before the shutter.
        std::function<std::optional<QPointF>()> restingPointer;
        // Whether a new area is being drawn, before the shutter.
        std::function<bool()> drawingNewArea;
    };

    // `snaps`: whether the mode snaps at all; `controlHeld`: Ctrl was down as the overlay opened.
    SelectionSnapping(
        bool snaps, bool snapsByDefault, bool controlHeld, qreal scale, Scene scene, QObject *parent = nullptr);
    ~SelectionSnapping() override;

    bool snaps() const { return m_snaps; }
    bool snapsByDefault() const { return m_snapsByDefault; }
    bool snapping() const;
    // The modifiers now; whether snapping turned over.
    bool noteCommand(Qt::KeyboardModifiers modifiers);

    // Pixels to snap to: the grid is built when snapping needs it.
    void setSnapshot(const QImage &snapshot) { m_snapshot = snapshot; }
    void prepareSnapping();
    // Starts building the grid of the snapshot, unless it is built or being built already.
    void unpackSnapshot();
    bool hasGrid() const { return m_still != nullptr; }

    // The rectangle trimmed to its content, or nothing; worked out here and now.
    std::optional<QRectF> snapped(const QRectF &rect) const;
    // For a step of a drag: the trim of the drawn area, the newest answer standing in until the
    // exact one comes; none while not snapping.
    std::function<std::optional<QRectF>(const QRectF &)> trimForDrag();
    // A drawn area is released: its trim is worked out exactly, now. Whether the drag's last step
    // should be taken again with it.
    bool settleTrim();

    // The pointer moved over the view; `stillTaken` once the still is there, `idle` while nothing is
    // drawn or chosen.
    void pointerMoved(const std::optional<QPointF> &pointer, bool stillTaken, bool idle);
    // The button went down: every search under way is forgotten.
    void pressed();
    // Searches for the object under the resting pointer (one search at a time).
    void findHoverObject();
    // Searches for the object under a click; waits for the grid when there is none yet.
    void takeObject(const QPointF &point);
    // The object under the resting pointer, and where the pointer rested when it was found.
    std::optional<QRectF> hoverObject() const { return m_hoverObject; }
    std::optional<QPointF> hoverFoundAt() const { return m_hoverFoundAt; }
    void forgetHover();

Q_SIGNALS:
    // The snapshot is needed (none yet), or the still, a while after the pointer came to rest.
    void stillNeeded();
    // A grid arrived from the worker (possibly none, for an image without pixels).
    void gridChanged();
    // A trim answered, or a grid came, while a new area is drawn: its last step is taken again.
    void drawAgain();
    // The object under the resting pointer changed.
    void hoverChanged();
    // A hover search answered for the resting pointer, whether or not the highlight changed.
    void hoverSearched();
    // The object under a click, found.
    void objectFound(const QRectF &found);

private:
    SnapSpace snapSpace() const;
    void gridArrived(qint64 imageKey, std::shared_ptr<const ObjectSnap::SnapStill> still);
    void hoverAnswered(quint64 ticket, const QPointF &at, const std::optional<QRectF> &found);
    void clickAnswered(quint64 lookup, const std::optional<QRectF> &found);
    std::optional<QRectF> trimmedSoFar(const QRectF &drawn);
    void askForTrim();
    void trimAnswered(quint64 ticket, const QRectF &drawn, const std::optional<QRectF> &trimmed);
    void forgetTrims();

    Scene m_scene;
    qreal m_scale = 1;
    QImage m_snapshot;
    bool m_snaps = false;
    bool m_snapsByDefault = false;
    bool m_commandDown = false;
    bool m_commandStale = false;
    std::shared_ptr<const ObjectSnap::SnapStill> m_still; // the grid and its searchers, read-only
    std::optional<qint64> m_gridImage; // the cache key of the image m_still was made from
    std::optional<qint64> m_unpacking; // the cache key of the image whose grid is being made
    std::optional<quint64> m_clickLookup;
    quint64 m_clickSerial = 0;
    std::optional<QPointF> m_pendingClick;
    std::optional<QRectF> m_hoverObject;
    std::optional<QPointF> m_hoverFoundAt;
    SerialRequests m_hoverRequests;
    QTimer *m_hoverWork = nullptr;
    QTimer *m_restWork = nullptr;
    // Trimming a drawn area: the drawn area last asked for, and the newest answer with the area it was for.
    struct Trim
    {
        QRectF drawn;
        std::optional<QRectF> trimmed;
    };
    SerialRequests m_trimRequests;
    std::optional<QRectF> m_trimWanted;
    std::optional<Trim> m_trimmed;
    std::optional<QRectF> m_trimDrawn; // the drawn area of the latest drag step, while it was trimmed
};
