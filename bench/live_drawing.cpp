// Drawing over a 3840 × 2160 recorded area that already holds 50 marks: the time of one drag event
// of a pen stroke and of a rectangle (the event, the mark being made drawn again, and the dirty part
// of the window painted), and of one laser frame, with a compositor's translucent window and with a
// shaped solid one. The budget is one 60 Hz frame, 16 ms, on one core.

#include "Framewright/Recording/DrawingCanvas.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures
{
    double median = 0;
    double p90 = 0;
};

Figures timed(const std::vector<double> &samples)
{
    std::vector<double> times = samples;
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 9 / 10)] };
}

void send(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Each sample: one move with the button held, and the paint it asks for.
std::vector<double> dragSamples(DrawingCanvas &canvas, InkTool tool, int events)
{
    canvas.setTool(tool);
    std::vector<double> samples;
    QPointF at(200, 1800);
    send(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
    QApplication::processEvents();
    for (int i = 0; i < events; ++i) {
        at += QPointF(7, -3);
        const auto start = Clock::now();
        send(canvas, QEvent::MouseMove, at, Qt::LeftButton);
        QApplication::processEvents();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    send(canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
    canvas.undo();
    QApplication::processEvents();
    return samples;
}

std::vector<double> laserSamples(DrawingCanvas &canvas, int frames)
{
    canvas.setTool(InkTool::laser);
    std::vector<double> samples;
    QPointF at(1000, 1000);
    for (int i = 0; i < frames; ++i) {
        at += QPointF(9, 4);
        const auto start = Clock::now();
        send(canvas, QEvent::MouseMove, at, Qt::NoButton);
        QApplication::processEvents();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    canvas.setTool(InkTool::pen);
    return samples;
}

void fill(DrawingCanvas &canvas)
{
    const InkTool tools[] = { InkTool::pen, InkTool::rectangle, InkTool::arrow, InkTool::circle, InkTool::marker };
    for (int i = 0; i < 50; ++i) {
        canvas.setTool(tools[i % 5]);
        const QPointF from(100 + (i % 10) * 360, 100 + (i / 10) * 380);
        send(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 20; ++step)
            send(canvas, QEvent::MouseMove, from + QPointF(step * 12, step * 9), Qt::LeftButton);
        send(canvas, QEvent::MouseButtonRelease, from + QPointF(240, 180), Qt::NoButton);
    }
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("| window | marks | pen drag event (median / p90 ms) | rectangle drag event | laser frame |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const bool translucent : { true, false }) {
        DrawingCanvas::Settings settings;
        settings.fadeDelay = InkFadeDelay::never;
        DrawingCanvas canvas(QSize(3840, 2160), settings, translucent, nullptr);
        canvas.show();
        canvas.setDrawing(true);
        QApplication::processEvents();
        fill(canvas);
        const Figures pen = timed(dragSamples(canvas, InkTool::pen, 200));
        const Figures rectangle = timed(dragSamples(canvas, InkTool::rectangle, 200));
        const Figures laser = timed(laserSamples(canvas, 200));
        std::printf("| %s | %lld | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f |\n",
            translucent ? "translucent" : "shaped, solid", qint64(canvas.ink().marks().size()), pen.median, pen.p90,
            rectangle.median, rectangle.p90, laser.median, laser.p90);
    }
    return 0;
}
