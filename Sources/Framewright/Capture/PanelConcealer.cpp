#include "Framewright/Capture/PanelConcealer.h"

#include "Framewright/Design/HUDPanel.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/X11/Windows/WindowStacking.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent>

#include <algorithm>
#include <optional>

namespace {

constexpr int kPollMs = 5;

// One of our windows, hidden for the grab.
struct Hidden
{
    QPointer<QWidget> widget;
    QPointer<QWindow> window;
    QRect frame;

    void hide() const
    {
        if (auto *panel = qobject_cast<HUDPanel *>(widget.data()))
            panel->conceal();
        else if (widget)
            widget->hide();
        else if (window)
            window->hide();
    }
    void show() const
    {
        // A window its owner closed in the meantime stays closed; a panel its owner put away or
        // brought forward meanwhile does what the owner asked.
        if (auto *panel = qobject_cast<HUDPanel *>(widget.data()))
            panel->reveal();
        else if (widget)
            widget->show();
        else if (window)
            window->show();
    }
};

std::optional<Hidden> ownWindow(quint32 id)
{
    Hidden h;
    if (QWidget *w = QWidget::find(WId(id)); w && w->isWindow()) {
        if (!w->isVisible())
            return std::nullopt;
        h.widget = w;
        return h;
    }
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w->winId() == WId(id) && w->isVisible()) {
            h.window = w;
            return h;
        }
    }
    return std::nullopt;
}

// Where a window can show anything, in device pixels from its frame's corner: a click-through shaped
// window (an outline drawn round an area) only on its shape; none given, any other on its whole frame.
QList<QRect> paintedShape(const Hidden &own)
{
    if (!own.widget || !own.widget->windowFlags().testFlag(Qt::WindowTransparentForInput)
        || own.widget->mask().isEmpty())
        return {};
    const qreal scale = own.widget->devicePixelRatioF();
    QList<QRect> rects;
    for (const QRect &rect : own.widget->mask()) {
        const QRectF native(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale);
        rects.append(native.toAlignedRect());
    }
    return rects;
}

QRect placedFrame(const Hidden &own)
{
    if (!own.widget)
        return {};
    const qreal scale = own.widget->devicePixelRatioF();
    const QRect frame = own.widget->geometry();
    return QRectF(frame.x() * scale, frame.y() * scale, frame.width() * scale, frame.height() * scale).toAlignedRect();
}

// Watches the vacated places (and the covered parts of a window brought to the front) until they
// settle, then grabs and brings the windows back, the raised one to where it was. The places are read
// on the grab thread: a grab waits for the X server, which a capture keeps busy, and the GUI thread
// would wait with it.
class SettleWatch : public QObject
{
public:
    SettleWatch(std::shared_ptr<ScreenGrabber> grabber, std::shared_ptr<QThreadPool> grabThread, QList<Hidden> hidden,
        std::optional<CoveringWindows::Raise> raise, PanelConcealer::Restack restack, PanelConcealer::Flush flush,
        SettleTracker::Timing timing, std::function<void()> grab)
        : m_grabber(std::move(grabber))
        , m_grabThread(std::move(grabThread))
        , m_hidden(std::move(hidden))
        , m_raise(std::move(raise))
        , m_restack(std::move(restack))
        , m_flush(std::move(flush))
        , m_grab(std::move(grab))
        , m_timing(timing)
    {
        // Owned by the application, so that a watch cut short by quitting is still cleaned up.
        setParent(QCoreApplication::instance());
        for (const Hidden &h : m_hidden)
            m_places.append(h.frame);
        if (m_raise)
            m_places.append(m_raise->covered);
        // The places as they look with the windows still there.
        readPlaces([this](const QList<QImage> &before) {
            m_tracker.emplace(before, m_timing);
            for (const Hidden &h : m_hidden)
                h.hide();
            if (m_raise)
                m_restack(m_raise->window, std::nullopt);
            flushDisplay();
            m_clock.start();
            lookSoon();
        });
    }

private:
    void flushDisplay()
    {
        if (m_flush)
            m_flush();
    }

    void readPlaces(std::function<void(const QList<QImage> &)> then)
    {
        const QFuture<QList<QImage>> read
            = QtConcurrent::run(m_grabThread.get(), [grabber = m_grabber, frames = m_places] {
                  QList<QImage> pictures;
                  for (const QRect &frame : frames) {
                      GrabResult r = grabber->grabArea(frame, false);
                      // A copy: the grab's own buffer goes back to the grabber at once.
                      pictures.append(r.ok() ? r.image.copy() : QImage());
                  }
                  return pictures;
              });
        whenReady(read, this, std::move(then));
    }

    void lookSoon()
    {
        QTimer::singleShot(kPollMs, Qt::PreciseTimer, this,
            [this] { readPlaces([this](const QList<QImage> &now) { observe(now); }); });
    }

    void observe(const QList<QImage> &now)
    {
        if (m_tracker->observe(now, m_clock.elapsed()) == SettleTracker::State::Waiting) {
            lookSoon();
            return;
        }
        whenReady(QtConcurrent::run(m_grabThread.get(), std::move(m_grab)), this, [this] {
            for (const Hidden &h : m_hidden)
                h.show();
            if (m_raise)
                m_restack(m_raise->window, m_raise->below);
            flushDisplay();
            deleteLater();
        });
    }

    std::shared_ptr<ScreenGrabber> m_grabber;
    std::shared_ptr<QThreadPool> m_grabThread;
    QList<Hidden> m_hidden;
    std::optional<CoveringWindows::Raise> m_raise;
    PanelConcealer::Restack m_restack;
    PanelConcealer::Flush m_flush;
    QList<QRect> m_places;
    std::function<void()> m_grab;
    SettleTracker::Timing m_timing;
    std::optional<SettleTracker> m_tracker;
    QElapsedTimer m_clock;
};

} // namespace

PanelConcealer::PanelConcealer(
    std::shared_ptr<ScreenGrabber> grabber, SettleTracker::Timing timing, Restack restack, Flush flush)
    : m_grabber(std::move(grabber))
    , m_timing(timing)
    , m_restack(restack ? std::move(restack) : Restack(&WindowStacking::restack))
    , m_flush(std::move(flush))
    , m_grabThread(std::make_shared<QThreadPool>())
{
    m_grabThread->setMaxThreadCount(1);
    // The thread stays, so that a grab never waits for one to be made.
    m_grabThread->setExpiryTimeout(-1);
}

QFuture<void> PanelConcealer::onGrabThread(std::function<void()> work)
{
    return QtConcurrent::run(m_grabThread.get(), std::move(work));
}

void PanelConcealer::whileConcealed(const QSet<quint32> &windowIDs, const QList<QRect> &nativeAreas,
    std::function<void()> grab, const std::optional<CoveringWindows::Raise> &raise)
{
    struct Candidate
    {
        quint32 id = 0;
        Hidden own;
        QList<QRect> shape;
        // Where the program last put the window, in device pixels: a move asked for just now may not
        // have reached the X server, or the window manager, by the time the grab thread looks.
        QRect placed;
    };
    // Panels asked to show from now until the grab is done wait for it: they are not among the
    // windows hidden for it. The hold goes with the grab's closure, once that has run.
    grab = [grab = std::move(grab), hold = HUDPanel::holdShowing()] { grab(); };
    QList<Candidate> candidates;
    for (const quint32 id : m_grabber ? windowIDs : QSet<quint32>()) {
        if (std::optional<Hidden> own = ownWindow(id))
            candidates.append({ id, *own, paintedShape(*own), placedFrame(*own) });
    }
    if (candidates.isEmpty() && !raise) {
        onGrabThread(std::move(grab));
        return;
    }
    // Where the windows are, and whether a compositor keeps covered pixels, is asked on the grab
    // thread: this runs before every grab, each trip to the X server waits while it is busy (a
    // capture keeps it so), and the grabber's connection is the grab thread's while it grabs. Only
    // hiding or raising a window, when one is in the way, is the GUI thread's.
    onGrabThread([grabber = m_grabber, grabThread = m_grabThread, timing = m_timing, restack = m_restack,
                     flush = m_flush, candidates, nativeAreas, raise, grab = std::move(grab)]() mutable {
        std::optional<CoveringWindows::Raise> raising = raise;
        if (raising && (!grabber || grabber->readsCoveredWindows()))
            raising.reset();
        QList<quint32> ids;
        for (const Candidate &candidate : std::as_const(candidates))
            ids.append(candidate.id);
        const QHash<quint32, ScreenGrabber::ShownFrame> frames
            = ids.isEmpty() ? QHash<quint32, ScreenGrabber::ShownFrame>() : grabber->shownFrames(ids);
        QList<Hidden> hidden;
        for (const Candidate &candidate : std::as_const(candidates)) {
            const auto shown = frames.constFind(candidate.id);
            if (shown == frames.constEnd())
                continue;
            // A window that others in front of it cover wholly is in no grab: hiding it would change
            // nothing on screen, and the grab would wait for a change that never comes. Where the
            // program has just moved it, the server's answer may be older than the move.
            QRegion seen = shown->uncovered;
            if (!candidate.placed.isEmpty() && candidate.placed != shown->frame)
                seen += candidate.placed;
            QRegion painted;
            for (const QRect &place : { shown->frame, candidate.placed }) {
                if (place.isEmpty())
                    continue;
                if (candidate.shape.isEmpty())
                    painted += place;
                for (const QRect &rect : candidate.shape)
                    painted += rect.translated(place.topLeft());
            }
            painted &= seen;
            const bool meets = std::any_of(nativeAreas.begin(), nativeAreas.end(),
                [&painted](const QRect &area) { return painted.intersects(area); });
            if (meets) {
                Hidden own = candidate.own;
                own.frame = shown->frame;
                hidden.append(own);
            }
        }
        if (hidden.isEmpty() && !raising) {
            grab();
            return;
        }
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [grabber, grabThread, timing, restack = std::move(restack), flush = std::move(flush),
                hidden = std::move(hidden), raising = std::move(raising), grab = std::move(grab)]() mutable {
                new SettleWatch(grabber, grabThread, std::move(hidden), std::move(raising), std::move(restack),
                    std::move(flush), timing, std::move(grab));
            },
            Qt::QueuedConnection);
    });
}
