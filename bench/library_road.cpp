// The library road as the GUI thread lives it, in three phases: a note typed letter by letter while
// three 4K captures are stored through the library's own save path; a 30 s 1080p recording delivered
// through the program's delivery into that library, until its card is in the stack; then Save All of
// three cards holding the three 4K captures. A 1 ms timer on the GUI thread measures how late each of
// its turns comes; each phase's longest stall and 99th percentile are held against one frame at 60 Hz,
// next to the same road's figures measured on earlier code.
//
// Usage: bench_library_road [records]   (2000 by default: the index of a library used for a while)

#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Capture/RecordingDelivery.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Recording/RecordingBitRates.h"
#include "FramewrightCore/Settings/ExportFolder.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Media/MovieWriter.h"
#include "SyntheticDesktop.h"
#include "SyntheticLibrary.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// A recording's first frame and length as the program reads them; no text is read from it.
class FfmpegRecordingMedia : public RecordingMediaProbe
{
public:
    QFuture<QStringList> mediaTitleLines(const QString &) const override
    {
        return QtFuture::makeReadyFuture(QStringList());
    }
    QImage firstFrame(const QString &path, int maxPixelSize) const override
    {
        return FfmpegFirstFrameReader().firstFrame(path, maxPixelSize);
    }
    std::optional<double> duration(const QString &path, LibraryMediaKind kind) const override
    {
        return MediaReader().info(path, kind).duration;
    }
};

constexpr double targetMs = 16.0;
constexpr int letters = 40;
constexpr int letterEveryMs = 30;
constexpr int captures = 3;
constexpr int captureEveryMs = 400;
constexpr int movieSeconds = 30;
constexpr int movieFps = 30;
constexpr qint64 phaseLimitMs = 120000;

// The same road on earlier code, for comparison: 5bf9328, before the library's writer took notes
// and recordings and before the cards' saves left the GUI thread (there Save All answered at once,
// which the road's third phase then waits for), and 97c50f5, after that work. Each built in the
// release build with this program and run three times in turn with this one, 2,000 records, on the
// shared machine of eight processors at a load average of 9 to 11; each figure is the median of
// its three runs, in milliseconds.
struct Before
{
    const char *commit;
    double typing[2]; // longest, p99
    double delivery[2];
    double saveAll[2];
};
constexpr Before before[] = {
    { "5bf9328", { 83.0, 55.3 }, { 99.7, 5.8 }, { 488.2, 488.2 } },
    { "97c50f5", { 8.0, 3.7 }, { 11.1, 6.9 }, { 6.5, 3.6 } },
};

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

struct Phase
{
    double longest = 0;
    double p99 = 0;
    double seconds = 0;
    size_t turns = 0;
    bool finished = false;
};

// Probes the GUI thread from just before `start` runs until `finished` holds (or the phase's limit
// has passed), the event loop running all the while.
Phase measure(StallProbe &probe, const std::function<void()> &start, const std::function<bool()> &finished)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished() || clock.elapsed() > phaseLimitMs)
            loop.quit();
    });
    probe.start();
    clock.start();
    poll.start();
    start();
    loop.exec();
    probe.stop();
    return Phase { probe.longest(), probe.percentile(0.99), double(clock.elapsed()) / 1000.0, probe.turns(),
        finished() };
}

// Runs the event loop until `ready` holds or the limit has passed; whether it holds.
bool waitFor(const std::function<bool()> &ready, qint64 limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ready();
}

// A 4K desktop whose photograph differs per capture, so that no two encode alike.
QImage capture(int index)
{
    QImage image = SyntheticDesktop::desktop4K();
    QPainter painter(&image);
    painter.drawImage(QPoint(200 + index * 300, 400), SyntheticDesktop::photo(1400, 900, quint32(100 + index)));
    return image;
}

// A take as the recorder writes it: 1080p H.264 at the program's own bit rate, a window moving over
// the desktop. Nothing, with the reason on standard error, when it cannot be written.
std::optional<qint64> writeTake(const QString &path)
{
    const QSize size(1920, 1080);
    QString error;
    MovieWriter::Setup setup;
    setup.path = path;
    setup.size = size;
    setup.fps = movieFps;
    setup.videoBitRate = RecordingBitRates::video(size, movieFps);
    const std::unique_ptr<MovieWriter> writer = MovieWriter::create(setup, &error);
    const QImage desktop = SyntheticDesktop::desktop4K().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage window = desktop.copy(QRect(60, 70, 1000, 930));
    bool written = writer != nullptr;
    for (int frame = 0; written && frame < movieSeconds * movieFps; ++frame) {
        QImage picture = desktop;
        QPainter painter(&picture);
        painter.drawImage(QPoint(100 + frame % 800, 60 + (frame / 3) % 100), window);
        painter.end();
        written = writer->writeFrame(picture, frame, &error);
    }
    if (!written || !writer->finish(&error)) {
        std::fprintf(stderr, "the take could not be written: %s\n", qPrintable(error));
        return std::nullopt;
    }
    return QFileInfo(path).size();
}

void row(const char *phase, const Phase &measured, double const (Before::*figures)[2])
{
    std::printf("%-42s %8.1f %8.1f  %-8s", phase, measured.longest, measured.p99,
        measured.longest <= targetMs && measured.p99 <= targetMs ? "met" : "NOT met");
    for (const Before &earlier : before)
        std::printf("  %8.1f %8.1f", (earlier.*figures)[0], (earlier.*figures)[1]);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 2000;
    SyntheticLibrary::Opened opened(records);
    if (!opened.isValid())
        return 1;
    CaptureLibrary &library = *opened.library;
    PreferencesStore &preferences = *opened.preferences;
    const QString exports = opened.path(QStringLiteral("Exports"));
    if (!QDir().mkpath(exports) || !preferences.set(ExportFolder::key(), exports))
        return 2;

    // What the road brings is made before it starts.
    std::vector<QImage> pictures;
    for (int i = 0; i < captures; ++i)
        pictures.push_back(capture(i));
    const QString take = opened.path(QStringLiteral("Framewright-take.mp4"));
    const std::optional<qint64> takeBytes = writeTake(take);
    if (!takeBytes)
        return 2;

    // The program's card stack and recording delivery, as the program wires them, on a real clock.
    TimerNoticeClock clock;
    QuickAccessStackController::Environment cards = QuickAccessStackController::Environment::standard(&clock);
    cards.flightWindow = false;
    QStringList alerts;
    QuickAccessStackController stack(library, preferences, cards);
    const auto noteAlert
        = [&alerts](const QString &message, const QString &text) { alerts << message + QLatin1Char('/') + text; };
    QObject::connect(&stack, &QuickAccessStackController::alertWanted, &app, noteAlert);
    RecordingDelivery delivery(std::make_shared<FfmpegRecordingMedia>(), nullptr, library, stack, preferences);
    QObject::connect(&delivery, &RecordingDelivery::alert, &app, noteAlert);
    const quint32 display = ScreenHelpers::displayID(QGuiApplication::primaryScreen());

    StallProbe probe(&app);

    // Typing while storing. Every letter is stored as it is typed, as if each pause outlasted the
    // note's half-second wait: the most store changes typing can ask for.
    const QUuid noted = opened.items.at(records / 2).id;
    const QString text = QStringLiteral("Quarterly budget review for the north!!").left(letters);
    int changes = 0;
    QObject::connect(&library, &LibraryController::FramewrightLibraryDidChange, &app, [&changes] { ++changes; });
    std::vector<std::optional<LibraryItem>> stored(captures);
    qint64 pngBytes = 0;
    const auto typeWhileStoring = [&] {
        for (int i = 0; i < captures; ++i) {
            QTimer::singleShot(i * captureEveryMs, &app, [&, i] {
                library.saveNamed(
                    pictures.at(size_t(i)), LibraryCaptureSource::fullscreen, std::nullopt,
                    QDateTime::currentDateTime(),
                    [&stored, i](const LibraryController::SavedCapture &saved) { stored.at(size_t(i)) = saved.item; },
                    [&pngBytes](const QByteArray &png) { pngBytes += png.size(); });
            });
        }
        for (int n = 1; n <= letters; ++n) {
            QTimer::singleShot(20 + n * letterEveryMs, &app, [&, n] {
                if (!library.setNote(text.left(n), noted))
                    std::fprintf(stderr, "a note was refused\n");
            });
        }
    };
    const auto storedCount = [&stored] {
        return int(std::count_if(stored.begin(), stored.end(), [](const auto &item) { return item.has_value(); }));
    };
    // The phase ends when every capture and every letter is in the index (each one a change).
    const Phase typing
        = measure(probe, typeWhileStoring, [&] { return changes >= captures + letters && storedCount() == captures; });

    // Delivering the take, as the recorder hands it over, with the after-capture actions a new user
    // has: a copy and a card. The phase lasts until the delivery has answered and the card is there.
    std::optional<bool> delivered;
    QElapsedTimer handedOver;
    double answeredAfter = 0;
    const Phase delivery30s = measure(
        probe,
        [&] {
            handedOver.start();
            delivery.deliver(take, CaptureRegion(display, QRectF(0, 0, 1920, 1080)), std::nullopt,
                QDateTime::currentDateTime(), [&](bool taken) {
                    delivered = taken;
                    answeredAfter = double(handedOver.elapsed()) / 1000.0;
                });
        },
        [&] { return delivered && (!*delivered || !stack.model().cards().isEmpty()); });
    const bool cardShown = !stack.model().cards().isEmpty();

    // Save All of three cards of the 4K captures, from the press until it answers. The recording's
    // card goes first, and the new cards have slid in before the press.
    stack.closeAll();
    const bool stackEmpty = waitFor([&] { return stack.model().cards().isEmpty(); });
    for (int i = 0; i < captures; ++i) {
        stack.show(PresentedCard { pictures.at(size_t(i)), stored.at(size_t(i)), QSizeF(3840, 2160), std::nullopt },
            display, CardArrival::slide, false);
    }
    bool settled = false;
    QTimer::singleShot(1000, &app, [&settled] { settled = true; });
    const bool cardsShown = waitFor([&] { return stack.model().cards().size() == captures && settled; });
    std::optional<std::optional<QuickAccessController::Saved>> savedAll;
    const Phase saveAll = measure(
        probe,
        [&] {
            stack.saveAll([&savedAll](const std::optional<QuickAccessController::Saved> &saved) { savedAll = saved; });
        },
        [&] { return savedAll.has_value(); });
    const int savedCount = savedAll && *savedAll ? (*savedAll)->count : 0;
    const qsizetype exported = QDir(exports).entryList(QDir::Files).size();

    const LibraryResult<QList<LibraryItem>> onDisk = LibraryHistoryStore(opened.root()).load();
    bool noteLanded = false;
    bool takeStored = false;
    if (onDisk) {
        for (const LibraryItem &item : onDisk.value()) {
            if (item.id == noted)
                noteLanded = item.note == text;
            takeStored = takeStored || item.kind == LibraryMediaKind::movie;
        }
    }

    std::printf(
        "Library road: GUI thread stalls against a %.0f ms target, %d records in the index\n\n", targetMs, records);
    std::printf("Typing: %d letters, one every %d ms, each stored; storing: %d captures of 3840 x 2160 "
                "(%.1f MB of PNG), one every %d ms. Took %.2f s, %zu probe turns; %d of %d captures stored; "
                "the whole note %s in the index\n",
        letters, letterEveryMs, captures, double(pngBytes) / 1e6, captureEveryMs, typing.seconds, typing.turns,
        storedCount(), captures, noteLanded ? "is" : "is NOT");
    std::printf("Delivery: a %d s 1920 x 1080 take of %.1f MB; answered %s after %.2f s, card %s after %.2f s, "
                "the take %s in the library\n",
        movieSeconds, double(*takeBytes) / 1e6, delivered && *delivered ? "taken" : "NOT taken", answeredAfter,
        cardShown ? "shown" : "NOT shown", delivery30s.seconds, takeStored ? "is" : "is NOT");
    std::printf("Save All: %d of %d cards written (%lld files in the export folder) in %.2f s\n", savedCount, captures,
        static_cast<long long>(exported), saveAll.seconds);
    for (const QString &alert : alerts)
        std::printf("Alert: %s\n", qPrintable(alert));
    std::printf("\n%-42s %8s %8s  %-8s", "", "now", "", "");
    for (const Before &earlier : before)
        std::printf("  %8s %8s", earlier.commit, "");
    std::printf("\n%-42s %8s %8s  %-8s", "phase (GUI thread stalls in ms)", "longest", "p99", "16 ms");
    for (size_t i = 0; i < std::size(before); ++i)
        std::printf("  %8s %8s", "longest", "p99");
    std::printf("\n");
    row("note typed while three 4K captures store", typing, &Before::typing);
    row("deliver a 30 s 1080p recording", delivery30s, &Before::delivery);
    row("Save All of three cards", saveAll, &Before::saveAll);

    const bool whole = typing.finished && noteLanded && storedCount() == captures && delivery30s.finished && cardShown
        && takeStored && stackEmpty && cardsShown && saveAll.finished && savedCount == captures && exported == captures;
    return whole ? 0 : 3;
}
