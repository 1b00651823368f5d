// Object snapping in the selection overlay itself (the real view, offscreen) on a 3840 × 2160 still
// shown at 2 pixels per point: when the first outline comes after the overlay opens, compared with
// building the grid; the latency from a resting pointer to the snapped outline over 200 positions;
// and the cost of trimming a drawn area while dragging, on the worker and on the GUI thread per
// pointer movement. Budgets: search median under 4 ms and worst under 16 ms, the first search no
// later than the grid plus one search, and no drag movement stalling the GUI thread past a 60 Hz
// frame (16 ms).

#include "Framewright/Selection/SelectionView.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "FramewrightPixels/ObjectSnap/SnapStill.h"
#include "SyntheticDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr QSize viewSize(1920, 1080);
constexpr int positions = 200;
constexpr double searchMedianBudget = 4;
constexpr double searchWorstBudget = 16;
constexpr double frameBudget = 16;

struct Spread
{
    double median = 0;
    double worst = 0;
};

Spread spreadOf(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times.back() };
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// A move of the pointer in overlay points (origin bottom-left), with or without the button held.
void send(SelectionView &view, QEvent::Type type, const QPointF &overlayPoint, Qt::MouseButtons buttons)
{
    const QPointF at(overlayPoint.x(), view.height() - overlayPoint.y());
    QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// Runs the event loop until the condition holds or the time is up; answers the milliseconds taken.
template<typename Condition> double waitFor(Condition condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
    return msSince(timer);
}

SelectionViewSetup setup()
{
    SelectionViewSetup result;
    result.mode = SelectionMode::capture;
    result.snapsByDefault = true;
    result.scale = 2;
    result.globalFrame = QRectF(QPointF(0, 0), QSizeF(viewSize));
    return result;
}

// A plain page with one small card: every drawn area is mostly even margin, the costliest to trim.
QImage plainPage()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    image.fill(QColor(236, 238, 242));
    QPainter painter(&image);
    painter.fillRect(1700, 1000, 440, 260, QColor(150, 156, 170));
    painter.fillRect(1701, 1001, 438, 258, Qt::white);
    return image;
}

void hoverRun(const PreferencesStore &preferences, const QImage &still)
{
    SelectionView view(viewSize, setup(), preferences);
    int searched = 0;
    QObject::connect(&view, &SelectionView::hoverSearched, [&searched] { ++searched; });
    bool gridReady = false;
    QObject::connect(&view, &SelectionView::gridChanged, [&gridReady] { gridReady = true; });

    // Opening: the pointer rests on the screen before the grid exists.
    QElapsedTimer opened;
    opened.start();
    view.setSnapshot(still);
    view.unpackSnapshot();
    send(view, QEvent::MouseMove, QPointF(700, 600), Qt::NoButton);
    double gridMs = -1;
    QObject::connect(&view, &SelectionView::gridChanged, [&] { gridMs = msSince(opened); });
    waitFor([&] { return gridReady && searched > 0; }, 20000);
    const double firstMs = msSince(opened);

    // Rests at random positions. First the search alone: started at once, the 40 ms rest skipped
    // (the view's rest timer is the one of 40 ms); then the whole way from the pointer's arrival.
    QTimer *restTimer = nullptr;
    for (QTimer *timer : view.findChildren<QTimer *>()) {
        if (timer->interval() == 40)
            restTimer = timer;
    }
    QRandomGenerator random(4096);
    std::vector<QPointF> points;
    for (int i = 0; i < positions; ++i)
        points.emplace_back(random.bounded(viewSize.width()), random.bounded(viewSize.height()));
    std::vector<double> search, rest;
    int found = 0;
    for (const QPointF &at : points) {
        send(view, QEvent::MouseMove, at, Qt::NoButton);
        if (restTimer)
            restTimer->stop();
        const int before = searched;
        QElapsedTimer timer;
        timer.start();
        view.findHoverObject();
        waitFor([&] { return searched > before; });
        search.push_back(msSince(timer));
        found += view.hoverObject() ? 1 : 0;
    }
    send(view, QEvent::MouseMove, QPointF(1, 1), Qt::NoButton);
    waitFor([&] { return false; }, 200);
    for (const QPointF &at : points) {
        QElapsedTimer timer;
        timer.start();
        const int before = searched;
        send(view, QEvent::MouseMove, at, Qt::NoButton);
        waitFor([&] { return searched > before; });
        rest.push_back(msSince(timer));
    }
    // The same searches bare, on this thread, for what the view's way around them adds.
    const std::shared_ptr<const ObjectSnap::SnapStill> still2x = ObjectSnap::SnapStill::make(still, 2);
    std::vector<double> bare;
    for (const QPointF &at : points) {
        QElapsedTimer timer;
        timer.start();
        (void)still2x->object(int(at.x() * 2), int((viewSize.height() - at.y()) * 2));
        bare.push_back(msSince(timer));
    }
    const Spread b = spreadOf(bare);
    const Spread s = spreadOf(search);
    const Spread r = spreadOf(rest);
    std::printf("Opening: grid ready after %.1f ms, first outline after %.1f ms (%.1f ms after the grid).\n", gridMs,
        firstMs, firstMs - gridMs);
    std::printf("Hover, %d positions (%d with an object): search to outline median %.2f ms, worst %.2f ms;\n"
                "  pointer arrival to outline, 40 ms rest included: median %.2f ms, worst %.2f ms.\n",
        positions, found, s.median, s.worst, r.median, r.worst);
    std::printf("  The same searches bare on one thread: median %.2f ms, worst %.2f ms.\n", b.median, b.worst);
    std::printf("  Target search median < %.0f ms: %s; worst < %.0f ms: %s; first search right after the grid "
                "(within one worst search): %s.\n",
        searchMedianBudget, verdict(s.median < searchMedianBudget), searchWorstBudget,
        verdict(s.worst < searchWorstBudget), verdict(firstMs - gridMs <= std::max(s.worst, searchWorstBudget)));
}

void dragRun(const PreferencesStore &preferences, const QImage &still, const char *name)
{
    SelectionView view(viewSize, setup(), preferences);
    bool gridReady = false;
    QObject::connect(&view, &SelectionView::gridChanged, [&gridReady] { gridReady = true; });
    view.setSnapshot(still);
    view.unpackSnapshot();
    waitFor([&] { return gridReady; }, 20000);

    // One trim, as the worker does it, for areas growing from near the top-left corner.
    const QPointF start(40, viewSize.height() - 40);
    std::vector<double> trims;
    for (int i = 1; i <= 60; ++i) {
        const QPointF end(40 + i * 30, viewSize.height() - 40 - i * 16);
        const QRectF drawn = QRectF(start, end).normalized();
        QElapsedTimer timer;
        timer.start();
        (void)view.snapped(drawn);
        trims.push_back(msSince(timer));
    }

    // The same drag through the view: the GUI thread's time per movement, and how long after the
    // pointer stops the exact trim is shown.
    std::vector<double> moves;
    send(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QPointF end;
    for (int i = 1; i <= 60; ++i) {
        end = QPointF(40 + i * 30, viewSize.height() - 40 - i * 16);
        QElapsedTimer timer;
        timer.start();
        send(view, QEvent::MouseMove, end, Qt::LeftButton);
        moves.push_back(msSince(timer));
        QCoreApplication::processEvents();
    }
    const std::optional<QRectF> exact = view.snapped(QRectF(start, end).normalized());
    const double settleMs
        = waitFor([&] { return exact ? view.currentRect() == *exact && view.looseRect().has_value() : true; });

    const Spread t = spreadOf(trims);
    const Spread m = spreadOf(moves);
    std::printf("Trim while dragging on %s: one trim median %.2f ms, worst %.2f ms (%s a frame; it runs on a worker)"
                ";\n  GUI thread per drag movement median %.2f ms, worst %.2f ms; exact trim shown %.1f ms "
                "after the pointer stops.\n",
        name, t.median, t.worst, t.worst > frameBudget ? "more than" : "within", m.median, m.worst, settleMs);
    std::printf("  Target GUI thread per movement < %.0f ms: %s.\n", frameBudget, verdict(m.worst < frameBudget));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    PreferencesStore preferences(folder.filePath(QStringLiteral("preferences.json")));
    FramewrightDefaults::registerDefaults(preferences);

    std::printf("Object snapping in the selection view: a %d x %d point view at 2 pixels per point.\n\n",
        viewSize.width(), viewSize.height());
    const QImage desktop = SyntheticDesktop::desktop4K();
    hoverRun(preferences, desktop);
    std::printf("\n");
    dragRun(preferences, desktop, "the desktop");
    dragRun(preferences, plainPage(), "a plain page with one card");
    return 0;
}
