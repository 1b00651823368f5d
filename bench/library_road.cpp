// The library road as the GUI thread lives it: a note typed letter by letter while three 4K captures
// are stored through the library's own save path. A 1 ms timer on the GUI thread measures how late
// each of its turns comes; the longest stall and the 99th percentile are held against one frame at
// 60 Hz. Delivering a recording and Save All of cards are measured with their own work, not here.
//
// Usage: bench_library_road [records]   (2000 by default: the index of a library used for a while)

#include "Framewright/Library/CaptureLibrary.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "SyntheticDesktop.h"
#include "SyntheticLibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double targetMs = 16.0;
constexpr int letters = 40;
constexpr int letterEveryMs = 30;
constexpr int captures = 3;
constexpr int captureEveryMs = 400;

// How late the GUI thread answers: the gaps between the turns of a 1 ms timer, less the 1 ms.
class StallProbe
{
public:
    explicit StallProbe(QObject *context)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, context, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_stalls.push_back(std::max(0.0, double(now - m_last) / 1e6 - 1.0));
            m_last = now;
        });
    }
    void start()
    {
        m_stalls.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longest() const { return m_stalls.empty() ? 0 : *std::max_element(m_stalls.begin(), m_stalls.end()); }
    double percentile(double p) const
    {
        if (m_stalls.empty())
            return 0;
        std::vector<double> sorted = m_stalls;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min(sorted.size() - 1, size_t(p * double(sorted.size()))));
    }
    size_t turns() const { return m_stalls.size(); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_stalls;
};

// A 4K desktop whose photograph differs per capture, so that no two encode alike.
QImage capture(int index)
{
    QImage image = SyntheticDesktop::desktop4K();
    QPainter painter(&image);
    painter.drawImage(QPoint(200 + index * 300, 400), SyntheticDesktop::photo(1400, 900, quint32(100 + index)));
    return image;
}

void row(const char *phase, double longest, double p99, bool measured)
{
    if (!measured) {
        std::printf("%-44s %12s %12s  %s\n", phase, "-", "-", "not measured here");
        return;
    }
    std::printf(
        "%-44s %12.1f %12.1f  %s\n", phase, longest, p99, longest <= targetMs && p99 <= targetMs ? "met" : "NOT met");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 2000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QList<LibraryItem> items = SyntheticLibrary::make(records);
    const QString root = dir.filePath(QStringLiteral("library"));
    if (!LibraryHistoryStore(root).save(items))
        return 2;
    PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
    CaptureLibrary library(CaptureLibrary::Environment(), preferences, root);

    std::vector<QImage> pictures;
    for (int i = 0; i < captures; ++i)
        pictures.push_back(capture(i));

    // Every letter is stored as it is typed, as if each pause outlasted the note's half-second wait:
    // the most store changes typing can ask for.
    const QUuid noted = items.at(records / 2).id;
    const QString text = QStringLiteral("Quarterly budget review for the north!!").left(letters);
    int changes = 0;
    QObject::connect(&library, &LibraryController::FramewrightLibraryDidChange, &app, [&changes] { ++changes; });
    int stored = 0;
    qint64 pngBytes = 0;

    StallProbe probe(&app);
    QElapsedTimer road;
    probe.start();
    road.start();
    for (int i = 0; i < captures; ++i) {
        QTimer::singleShot(i * captureEveryMs, &app, [&, i] {
            library.saveNamed(
                pictures.at(size_t(i)), LibraryCaptureSource::fullscreen, std::nullopt, QDateTime::currentDateTime(),
                [&stored](const LibraryController::SavedCapture &saved) {
                    if (saved.item)
                        ++stored;
                },
                [&pngBytes](const QByteArray &png) { pngBytes += png.size(); });
        });
    }
    for (int n = 1; n <= letters; ++n) {
        QTimer::singleShot(20 + n * letterEveryMs, &app, [&, n] {
            if (!library.setNote(text.left(n), noted))
                std::fprintf(stderr, "a note was refused\n");
        });
    }
    // The road ends when every capture and every letter is in the index (each one a change).
    QTimer done;
    done.setInterval(5);
    QObject::connect(&done, &QTimer::timeout, &app, [&] {
        if ((changes >= captures + letters && stored == captures) || road.elapsed() > 120000)
            app.quit();
    });
    done.start();
    app.exec();
    probe.stop();
    const double seconds = double(road.elapsed()) / 1000.0;

    const LibraryResult<QList<LibraryItem>> onDisk = LibraryHistoryStore(root).load();
    bool noteLanded = false;
    if (onDisk) {
        for (const LibraryItem &item : onDisk.value())
            if (item.id == noted)
                noteLanded = item.note == text;
    }

    std::printf(
        "Library road: GUI thread stalls against a %.0f ms target, %d records in the index\n\n", targetMs, records);
    std::printf("Typing: %d letters, one every %d ms, each stored; storing: %d captures of 3840 x 2160 "
                "(%.1f MB of PNG), one every %d ms\n",
        letters, letterEveryMs, captures, double(pngBytes) / 1e6, captureEveryMs);
    std::printf("Road took %.2f s, %zu probe turns; %d of %d captures stored; the whole note %s in the index\n\n",
        seconds, probe.turns(), stored, captures, noteLanded ? "is" : "is NOT");
    std::printf("%-44s %12s %12s\n", "phase", "longest ms", "p99 ms");
    row("note typed while three 4K captures store", probe.longest(), probe.percentile(0.99), true);
    row("deliver a 30 s 1080p recording", 0, 0, false);
    row("Save All of three cards", 0, 0, false);
    return noteLanded && stored == captures ? 0 : 3;
}
