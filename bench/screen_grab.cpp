// A full-display still of a 3840 × 2160 screen straight from the X server: into an image in memory,
// and on to a PNG file, beside scrot, maim and flameshot taking the same screen in the same run. Our
// rows are parts of the road, timed inside this process (no hot key, no library, no clipboard); the
// peers' are whole processes. The whole road beside the same peers is capture_load's, and only it
// compares the two.
//
// Runs inside the desktop harness with a 4K screen:
//   FW_SCREEN=3840x2160x24 Tests/harness/run-desktop build/release/bin/bench_screen_grab

#include "DesktopWindow.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Capture/ScreenContentList.h"
#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "Measure.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "SyntheticDesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A negative median marks a row without figures, such as a tool that is not installed; the table
// prints dashes for it. bytes is -1 when there is no size to tell.
struct Row
{
    QString name;
    double median = 0; // seconds
    double best = 0;
    qint64 bytes = -1;
    QString note;
};

// times must be at least 1. The sorted runs give the median: of 50 runs it is index 25, of 9 index
// 4. The byte count is kept from the last run.
Row timed(const QString &name, int times, const std::function<qint64()> &work, const QString &note = {})
{
    std::vector<double> runs;
    qint64 bytes = -1;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        bytes = work();
        runs.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(runs.begin(), runs.end());
    return { name, runs[runs.size() / 2], runs.front(), bytes, note };
}

// Measures a peer as a whole process. size is called once, after the last run, and so reports the
// file that run left. The first entry is taken as the best, which relies on Measure::runs
// returning them sorted by wall time. A failed median run keeps its times and is marked in the
// note.
Row tool(const QString &self, const QString &name, const QStringList &command, const std::function<qint64()> &size,
    int times)
{
    if (QStandardPaths::findExecutable(command.first()).isEmpty())
        return { name, -1, -1, -1, QStringLiteral("not installed") };
    const std::vector<Measure::Run> runs = Measure::runs(self, command, times);
    const Measure::Run &median = runs[runs.size() / 2];
    return { name, median.wallSeconds, runs.front().wallSeconds, size(),
        median.ok ? QStringLiteral("process, PNG file") : QStringLiteral("FAILED") };
}

// QDir::Time puts the newest file first. flameshot gets a folder and picks the file name itself,
// so its output has to be found this way.
qint64 newestFileSize(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    return files.isEmpty() ? -1 : files.first().size();
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, so that the measuring child opens no window system connection of
    // its own.
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();

    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    // Frameless and above all else, so that the whole screen is the picture.
    DesktopWindow window(SyntheticDesktop::desktop4K().copy(QRect(QPoint(0, 0), geometry.size())),
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setGeometry(geometry);
    window.show();

    // Shared, because the capture service below uses the same grabber.
    auto grabber = std::shared_ptr<XcbScreenGrabber>(XcbScreenGrabber::create());
    auto plain = XcbScreenGrabber::create(XcbScreenGrabber::Transport::GetImage);
    // Without shared memory the MIT-SHM rows would time something else, so the run stops here.
    if (!grabber || !plain || !grabber->usesSharedMemory()) {
        std::fprintf(stderr, "no X server with MIT-SHM\n");
        return 1;
    }
    const QRect root = grabber->rootGeometry();
    // Wait until the desktop is on screen.
    QElapsedTimer waited;
    waited.start();
    // Events are processed here because the window is painted by this very thread. The loop ends
    // once the window is exposed, a one-pixel grab is no longer black and half a second has
    // passed; after ten seconds the run goes on regardless.
    while (waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const GrabResult probe = grabber->grabArea(QRect(200, 300, 1, 1), false);
        if (probe.ok() && window.isExposed() && probe.image.pixel(0, 0) != qRgb(0, 0, 0) && waited.elapsed() > 500)
            break;
    }

    CaptureService::Environment environment = CaptureService::platformEnvironment(CapturePlatform::session());
    // Replaces the platform's grabber, so the service rows differ from the first row by the
    // service's own work, not by another transport.
    environment.grabber = grabber;
    CaptureService service(environment);
    const ScreenDescription display = ScreenList::current().first();
    const CaptureRegion whole(display.displayID, QRectF(0, 0, display.geometry.width(), display.geometry.height()));

    std::vector<Row> rows;
    // The image is dropped inside the lambda, before the next grab, and only its size leaves it.
    rows.push_back(timed(
        QStringLiteral("XCB MIT-SHM grab -> QImage"), 50,
        [&] { return qint64(grabber->grabArea(root, false).image.sizeInBytes()); },
        QStringLiteral("partial: grab only; persistent segment, image wraps it")));
    rows.push_back(timed(
        QStringLiteral("XCB MIT-SHM grab + pointer"), 30,
        [&] { return qint64(grabber->grabArea(root, true).image.sizeInBytes()); },
        QStringLiteral("partial: grab only")));
    rows.push_back(timed(
        QStringLiteral("XCB GetImage grab -> QImage"), 30,
        [&] { return qint64(plain->grabArea(root, false).image.sizeInBytes()); },
        QStringLiteral("partial: grab only, without MIT-SHM")));
    rows.push_back(timed(
        QStringLiteral("CaptureService display still"), 30,
        [&] {
            QFuture<CaptureResult<QImage>> f = service.capture(whole, false, {}, false);
            // result() blocks until the capture is done, so the time covers all of it.
            return f.result().ok() ? qint64(f.result().value().sizeInBytes()) : -1;
        },
        QStringLiteral("partial: content list, geometry, grab")));

    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.png"));
    bool encoded = true;
    rows.push_back(timed(
        QStringLiteral("CaptureService still -> PNG file"), 9,
        [&] {
            QFuture<CaptureResult<QImage>> f = service.capture(whole, false, {}, false);
            const std::optional<QByteArray> png
                = f.result().ok() ? ImageEncoder::data(f.result().value(), ImageFormat::png, 0.9) : std::nullopt;
            QFile file(ours);
            // Once false, encoded stays false, and the later runs write nothing. The flag also
            // decides the exit status.
            encoded = encoded && png && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && file.write(*png) == png->size();
            // Closing flushes the buffered bytes and belongs to the timed work; the size is then
            // read from the file on disk.
            file.close();
            return file.size();
        },
        QStringLiteral("partial: grab, PNG encode, write; no hot key, library or clipboard")));
    const QImage check = QImage(ours).convertToFormat(QImage::Format_RGB32);
    // The last file is held against a fresh grab, so the screen must still show the same picture.
    // Both sides go to RGB32, as QImage's comparison also looks at the format.
    const bool identical = check == grabber->grabArea(root, false).image.convertToFormat(QImage::Format_RGB32);
    // back() is the PNG row as long as no row is added in between.
    rows.back().note += identical ? QStringLiteral("; pixels identical") : QStringLiteral("; PIXELS DIFFER");

    const QString scrotFile = dir.filePath(QStringLiteral("scrot.png"));
    // -o lets scrot overwrite the file, so the five runs use one name.
    rows.push_back(tool(
        self, QStringLiteral("scrot"), { QStringLiteral("scrot"), QStringLiteral("-o"), scrotFile },
        [&] { return QFile(scrotFile).size(); }, 5));
    const QString maimFile = dir.filePath(QStringLiteral("maim.png"));
    rows.push_back(tool(
        self, QStringLiteral("maim"), { QStringLiteral("maim"), maimFile }, [&] { return QFile(maimFile).size(); }, 5));
    const QString flameshotDir = dir.filePath(QStringLiteral("flameshot"));
    QDir().mkpath(flameshotDir);
    rows.push_back(tool(
        self, QStringLiteral("flameshot full -p"),
        { QStringLiteral("dbus-run-session"), QStringLiteral("flameshot"), QStringLiteral("full"), QStringLiteral("-p"),
            flameshotDir },
        [&] { return newestFileSize(flameshotDir); }, 5));

    double load[3] = { 0, 0, 0 };
    getloadavg(load, 3);
    std::printf("Full-display still of a %d x %d screen (%u hardware threads, load average %.1f)\n", root.width(),
        root.height(), std::thread::hardware_concurrency(), load[0]);
    std::printf("%-34s %10s %10s %9s  %s\n", "", "median ms", "best ms", "file MB", "");
    for (const Row &row : rows) {
        if (row.median < 0) {
            std::printf("%-34s %10s %10s %9s  %s\n", qPrintable(row.name), "-", "-", "-", qPrintable(row.note));
            continue;
        }
        // Only rows that made a PNG show a size: the others count bytes in memory. The choice
        // rests on the texts, so renaming a row or rewording a note can change the column.
        const bool file = row.name.contains(QLatin1String("PNG")) || row.note.contains(QLatin1String("PNG file"));
        std::printf("%-34s %10.1f %10.1f %9s  %s\n", qPrintable(row.name), row.median * 1000, row.best * 1000,
            file && row.bytes >= 0 ? qPrintable(QString::number(double(row.bytes) / 1e6, 'f', 2)) : "",
            qPrintable(row.note));
    }
    const auto verdict = [&](const QString &name, double limitMs) {
        // Rows are found by their exact name, and a name that matches none counts as not met. A
        // median equal to the limit is still met.
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row &row) { return row.name == name; });
        const bool met = found != rows.end() && found->median >= 0 && found->median * 1000 <= limitMs;
        std::printf("target: %s at most %.0f ms: %s\n", qPrintable(name), limitMs, met ? "met" : "NOT met");
    };
    verdict(QStringLiteral("XCB MIT-SHM grab -> QImage"), 10);
    verdict(QStringLiteral("CaptureService still -> PNG file"), 250);
    std::printf("Our rows are partial (parts of the road inside this process); the peers' are whole processes.\n"
                "Do not read them against each other: the whole road, hot key to the library and to a paste,\n"
                "beside the same peers, idle and under load, is bench_capture_load.\n");
    // Missed targets and failed peers do not change the status.
    return encoded && identical ? 0 : 1;
}
