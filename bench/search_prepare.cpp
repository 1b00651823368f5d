// Preparing a 3840 × 2160 screenshot for the local model on two processors: the blank tests, the
// colour grid and layout decision (without text lines) and the picture written for the model.
// Reported, no goal.

#include "FramewrightSearch/Layout/ScreenshotLayout.h"
#include "SyntheticDesktop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <vector>

int main(int argc, char **argv)
{
    // Two processors, as a small laptop would give.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    CPU_SET(1, &set);
    sched_setaffinity(0, sizeof set, &set);
    QGuiApplication app(argc, argv);
    const QImage screenshot = SyntheticDesktop::desktop4K();
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("capture.png"));

    struct Step
    {
        const char *name;
        std::vector<double> seconds;
    };
    std::vector<Step> steps { { "flat test", {} }, { "empty test", {} }, { "layout (colour grid)", {} },
        { "picture for the model", {} } };
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        ScreenshotPixels::isFlat(screenshot);
        steps[0].seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        ScreenshotPixels::hasNothingInIt(screenshot);
        steps[1].seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        ScreenshotLayout::read(screenshot, QList<QRectF>());
        steps[2].seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        ScreenshotPixels::encode(screenshot, picture);
        steps[3].seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::printf("Preparing a 3840 x 2160 screenshot on 2 processors (median of 5)\n");
    std::printf("%-24s %10s\n", "step", "ms");
    double total = 0;
    for (Step &step : steps) {
        std::sort(step.seconds.begin(), step.seconds.end());
        total += step.seconds[2];
        std::printf("%-24s %10.1f\n", step.name, step.seconds[2] * 1000);
    }
    std::printf("%-24s %10.1f\n", "total", total * 1000);
    return 0;
}
