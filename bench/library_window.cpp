// The library window over a large library: from the start of the library's loading to the grid's first
// paint (its first tiles) and to the pictures of that first screen; then the grid scrolled from top to
// bottom at the display's rate, one step every 16 ms from a timer as a wheel or a flick would, measuring
// the interval between the grid's paints (a cold pass that starts the thumbnails' decoding, then a pass
// over cached thumbnails); and the peak memory, beside the floor of loading the index alone. Each row runs
// in a fresh process. Run it on an X display (Xvfb through Tests/harness/run-desktop).
// Targets: launch -> first tiles at most 1 s; worst interval between paints while scrolling at most 33 ms.
//
// Usage: bench_library_window [records …]   (1000 and 10000 by default)

#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/Window/LibraryGridView.h"
#include "Framewright/Library/Window/LibraryWindow.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/Shortcuts/SystemShortcutSource.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Media/MediaReader.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr double launchTargetMs = 1000;
constexpr double frameTargetMs = 33;
constexpr int displayIntervalMs = 16;

const char *verdict(double ms, double target)
{
    return ms > 0 && ms <= target ? "met" : "NOT met";
}

struct Result
{
    double firstPaintMs = 0;
    double firstPicturesMs = 0;
    double coldWorstMs = 0;
    double coldMedianMs = 0;
    double warmWorstMs = 0;
    double warmMedianMs = 0;
    long peakMegabytes = 0;
};

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A desktop that holds none of the screenshot keys.
class NoSystemShortcuts : public SystemShortcutSource
{
public:
    QSet<Shortcut> systemShortcuts() const override { return {}; }
};

Result runWindow(const QString &root, const QString &configFolder);

// Each row runs in a process of its own (this program again), so that its peak memory is its own. A
// fork would not do: the window's process needs an X connection and threads of its own.
Result measured(const QString &row, const QString &root, const QString &configFolder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--row"), row, root, configFolder });
    if (!child.waitForFinished(10 * 60 * 1000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 7)
        return {};
    Result result;
    result.firstPaintMs = fields.at(0).toDouble();
    result.firstPicturesMs = fields.at(1).toDouble();
    result.coldMedianMs = fields.at(2).toDouble();
    result.coldWorstMs = fields.at(3).toDouble();
    result.warmMedianMs = fields.at(4).toDouble();
    result.warmWorstMs = fields.at(5).toDouble();
    result.peakMegabytes = fields.at(6).toLong();
    return result;
}

// One row, in the child process: its figures on one line.
int runRow(int argc, char **argv)
{
    const QString row = QString::fromLocal8Bit(argv[2]);
    const QString root = QString::fromLocal8Bit(argv[3]);
    const QString configFolder = QString::fromLocal8Bit(argv[4]);
    Result result;
    if (row == QLatin1String("index")) {
        QCoreApplication app(argc, argv);
        LibraryHistoryStore store(root);
        (void)store.load();
    } else {
        QApplication app(argc, argv);
        result = runWindow(root, configFolder);
    }
    result.peakMegabytes = peakMegabytes();
    std::printf("%f %f %f %f %f %f %ld\n", result.firstPaintMs, result.firstPicturesMs, result.coldMedianMs,
        result.coldWorstMs, result.warmMedianMs, result.warmWorstMs, result.peakMegabytes);
    return 0;
}

// Small real PNGs, a few hours apart, written straight into the media folder with one index write.
void makeLibrary(const QString &root, int count)
{
    LibraryHistoryStore store(root);
    (void)store.prepare();
    QList<QByteArray> pictures;
    for (int i = 0; i < 16; ++i) {
        QImage image(96, 60, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 22, 180, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures.append(png);
    }
    QList<LibraryItem> items;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const QString fileName = QStringLiteral("r%1/Shot %1.png").arg(i);
        QDir().mkpath(store.mediaPath() + QStringLiteral("/r%1").arg(i));
        QFile file(store.mediaPath() + QLatin1Char('/') + fileName);
        if (file.open(QIODevice::WriteOnly))
            file.write(pictures.at(i % pictures.size()));
        items.append(LibraryItem(QUuid::createUuid(), LibraryMediaKind::image, fileName, now.addSecs(-i * 3 * 60 * 60),
            96, 60, std::nullopt, std::nullopt, LibraryCaptureSource::area));
    }
    (void)store.save(items);
}

class PaintWatch : public QObject
{
public:
    QElapsedTimer *timer = nullptr;
    double firstPaintMs = -1;
    // The moments of the paints, while recording.
    QList<double> *paints = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const double at = timer->nsecsElapsed() / 1e6;
            if (firstPaintMs < 0)
                firstPaintMs = at;
            if (paints)
                paints->append(at);
        }
        return QObject::eventFilter(watched, event);
    }
};

// Scrolls the grid from top to bottom, a third of its height every display interval, with the event loop
// running as it does for a user (decodes land, tiles repaint); answers the intervals between paints.
QList<double> scrollPass(LibraryGridView &grid, PaintWatch &watch)
{
    QScrollBar *bar = grid.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    QList<double> paints;
    watch.paints = &paints;
    const int step = std::max(grid.viewport()->height() / 3, 1);
    // A loop of its own, not QTest::qWaitFor, which sleeps between its turns and would delay the steps.
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(displayIntervalMs);
    int after = 0; // steps since the bottom was reached, for the last step's paint
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (bar->value() == bar->maximum() && ++after > 2)
            loop.quit();
        bar->setValue(std::min(bar->value() + step, bar->maximum()));
    });
    tick.start();
    loop.exec();
    tick.stop();
    watch.paints = nullptr;
    QList<double> intervals;
    for (qsizetype i = 1; i < paints.size(); ++i)
        intervals.append(paints.at(i) - paints.at(i - 1));
    return intervals;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

Result runWindow(const QString &root, const QString &configFolder)
{
    PreferencesStore preferences(configFolder + QStringLiteral("/preferences.json"));
    const NoSystemShortcuts noSystemKeys;
    ShortcutStore shortcuts(preferences, &noSystemKeys);
    QElapsedTimer timer;
    timer.start();
    CaptureLibrary library(CaptureLibrary::Environment(), preferences, root);
    Thumbnails thumbnails(std::make_shared<MediaReader>());
    CapturePreview preview(&thumbnails);
    LibraryModel model(library);
    LibraryWindow window(model, thumbnails, preview, shortcuts, LibraryWindow::Environment());
    PaintWatch watch;
    watch.timer = &timer;
    window.grid()->viewport()->installEventFilter(&watch);
    window.show();
    (void)QTest::qWaitFor([&] { return watch.firstPaintMs >= 0; }, 10000);
    Result result;
    result.firstPaintMs = watch.firstPaintMs;
    // The first screen's pictures: its decodes started with the first paint.
    (void)QTest::qWaitFor([&] { return thumbnails.slotsInUse() == 0 && thumbnails.waitingCount() == 0; }, 30000);
    QCoreApplication::processEvents();
    result.firstPicturesMs = timer.nsecsElapsed() / 1e6;
    const QList<double> cold = scrollPass(*window.grid(), watch);
    // Let the last decodes land before the warm pass.
    (void)QTest::qWaitFor([&] { return thumbnails.slotsInUse() == 0 && thumbnails.waitingCount() == 0; }, 30000);
    const QList<double> warm = scrollPass(*window.grid(), watch);
    result.coldWorstMs = cold.isEmpty() ? 0 : *std::max_element(cold.cbegin(), cold.cend());
    result.coldMedianMs = median(cold);
    result.warmWorstMs = warm.isEmpty() ? 0 : *std::max_element(warm.cbegin(), warm.cend());
    result.warmMedianMs = median(warm);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--row") == 0)
        return runRow(argc, argv);
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.isEmpty())
        counts = { 1000, 10000 };
    std::printf("%-8s %-10s %10s %10s %12s %12s %12s %12s %10s %8s\n", "records", "row", "tiles ms", "pics ms",
        "cold med ms", "cold max ms", "warm med ms", "warm max ms", "peak MB", "x floor");
    QList<std::pair<int, Result>> windows;
    for (int count : counts) {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("Framewright"));
        makeLibrary(root, count);
        const Result floor = measured(QStringLiteral("index"), root, dir.path());
        const Result window = measured(QStringLiteral("window"), root, dir.path());
        windows.append({ count, window });
        std::printf("%-8d %-10s %10s %10s %12s %12s %12s %12s %10ld %8s\n", count, "index", "-", "-", "-", "-", "-",
            "-", floor.peakMegabytes, "1.0");
        std::printf("%-8d %-10s %10.1f %10.1f %12.2f %12.2f %12.2f %12.2f %10ld %8.1f\n", count, "window",
            window.firstPaintMs, window.firstPicturesMs, window.coldMedianMs, window.coldWorstMs, window.warmMedianMs,
            window.warmWorstMs, window.peakMegabytes,
            floor.peakMegabytes > 0 ? double(window.peakMegabytes) / double(floor.peakMegabytes) : 0.0);
    }
    std::printf("\n%-8s %-52s %10s %8s  %s\n", "records", "row", "ms", "target", "verdict");
    for (const auto &[count, window] : windows) {
        const auto row = [count](const char *name, double ms, double target) {
            std::printf("%-8d %-52s %10.1f %8.0f  %s\n", count, name, ms, target, verdict(ms, target));
        };
        row("launch -> first tiles painted", window.firstPaintMs, launchTargetMs);
        row("launch -> first screen's pictures", window.firstPicturesMs, launchTargetMs);
        row("scrolling, worst paint interval (pictures decoding)", window.coldWorstMs, frameTargetMs);
        row("scrolling, worst paint interval (pictures cached)", window.warmWorstMs, frameTargetMs);
    }
    return 0;
}
