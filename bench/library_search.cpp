// Typing into the library window's search field over 10,000 captures: the time from each change of the
// query to the model's new day sections, on the GUI thread, as the window sees it. Every record's search
// text is built on worker threads once the library is loaded; the keys only fold the query and test
// substrings. Also: how long the workers take and the longest the GUI thread stalls meanwhile (handing
// their texts over); a first key typed the moment the library opens, whose results wait for the
// workers while the GUI thread builds the texts nobody has begun between its other work; and a key
// after midnight, when the day titles move on.
// Beside them, what one key cost when every record's text was built again for each key. Targets: at
// most 100 ms from any key to its results, and no stall of the GUI thread over 16 ms while typing (a
// key's time is all GUI thread, so each key is held to 16 ms as well).
//
// Usage: bench_library_search [--loaded] [records]   (10000 by default; --loaded keeps every core but one
// busy meanwhile, as a user's compile would)

#include "BusyMachine.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibrarySearch.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "SyntheticLibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr double targetMs = 100;
constexpr double stallMs = 16;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

const char *verdict(double ms, double target = targetMs)
{
    return ms <= target ? "met" : "NOT met";
}

// The longest gap between turns of the GUI thread's event loop while `until` is false: what a user
// typing meanwhile would wait for.
struct StallWatch
{
    QElapsedTimer clock;
    qint64 last = 0;
    double worstMs = 0;

    double runUntil(const std::function<bool()> &until, int timeoutMs)
    {
        // A loop of its own, not QTest::qWaitFor, which sleeps between its turns and would count its
        // own sleeps as stalls.
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 at = clock.nsecsElapsed();
            worstMs = std::max(worstMs, (at - last) / 1e6);
            last = at;
            if (until() || at / 1000000 > timeoutMs)
                loop.quit();
        });
        clock.start();
        last = 0;
        tick.start();
        loop.exec();
        return clock.nsecsElapsed() / 1e6;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool loaded = arguments.removeAll(QStringLiteral("--loaded")) > 0;
    const int count = arguments.isEmpty() ? 10000 : std::max(1, arguments.first().toInt());
    BusyMachine busy;
    if (loaded)
        busy.start();
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("Library"));
    const QList<LibraryItem> records = SyntheticLibrary::make(count);
    {
        LibraryHistoryStore store(root);
        if (!store.prepare() || !store.save(records)) {
            std::fprintf(stderr, "bench_library_search: the library could not be written\n");
            return 1;
        }
    }

    PreferencesStore preferences(folder.filePath(QStringLiteral("preferences.json")));
    CaptureLibrary library(CaptureLibrary::Environment(), preferences, root);

    // A key the moment the library opens, before the workers have built the texts: the GUI thread
    // builds the parts nobody has begun, one a turn of its event loop, and the results follow when the
    // pass ends. Timed from the key to the results, with the longest GUI stall meanwhile (the key's own
    // turn included). Several openings, as the moment varies with the machine.
    QList<double> atOpening;
    double atOpeningStall = 0;
    for (int opening = 0; opening < 7; ++opening) {
        LibraryModel opened(library);
        bool shown = false;
        QObject::connect(&opened, &LibraryModel::contentChanged, [&shown] { shown = true; });
        QElapsedTimer timer;
        timer.start();
        opened.setQuery(QStringLiteral("i"));
        const double keyMs = timer.nsecsElapsed() / 1e6;
        StallWatch openingWatch;
        if (!shown)
            openingWatch.runUntil([&shown] { return shown; }, 10000);
        atOpening.append(timer.nsecsElapsed() / 1e6);
        atOpeningStall = std::max({ atOpeningStall, keyMs, openingWatch.worstMs });
    }
    const double atOpeningWorst = *std::max_element(atOpening.cbegin(), atOpening.cend());

    // A key after midnight: the day titles ("Today", "Yesterday", the weekdays) move on, and no text is
    // built again for it.
    QDateTime clock = QDateTime::currentDateTime();
    double afterMidnightMs = 0;
    qsizetype builtAtMidnight = 0;
    {
        LibraryModel::Environment environment;
        environment.now = [&clock] { return clock; };
        LibraryModel overnight(library, environment);
        StallWatch settle;
        settle.runUntil([&overnight] { return !overnight.isPreparingSearch(); }, 60000);
        overnight.setQuery(QStringLiteral("t"));
        const qsizetype before = overnight.searchIndex().builtInPlace();
        clock = QDateTime(clock.date().addDays(1), QTime(0, 0, 30));
        bool shown = false;
        QObject::connect(&overnight, &LibraryModel::contentChanged, [&shown] { shown = true; });
        QElapsedTimer timer;
        timer.start();
        overnight.setQuery(QStringLiteral("today"));
        if (!shown)
            settle.runUntil([&shown] { return shown; }, 10000);
        afterMidnightMs = timer.nsecsElapsed() / 1e6;
        builtAtMidnight = overnight.searchIndex().builtInPlace() - before;
    }

    LibraryModel model(library);
    if (model.items().size() != count) {
        std::fprintf(stderr, "bench_library_search: the model holds %lld of %d records\n",
            qlonglong(model.items().size()), count);
        return 1;
    }
    StallWatch watch;
    const double preparedMs = watch.runUntil([&model] { return !model.isPreparingSearch(); }, 60000);
    const bool ready = model.searchIndex().unbuiltCount() == 0;

    // The old road, for comparison: every record's text built and folded again for one key.
    QElapsedTimer timer;
    timer.start();
    const LibraryCalendar calendar;
    qsizetype folded = 0;
    for (const LibraryItem &item : records)
        folded += LibrarySearch::fold(LibrarySearch::searchText(item, calendar, QDateTime::currentDateTime())).size();
    const double rebuiltMs = timer.nsecsElapsed() / 1e6;

    // "invoice", letter by letter, a second word, then the second word taken back and the field cleared.
    const QStringList queries { QStringLiteral("i"), QStringLiteral("in"), QStringLiteral("inv"),
        QStringLiteral("invo"), QStringLiteral("invoi"), QStringLiteral("invoic"), QStringLiteral("invoice"),
        QStringLiteral("invoice "), QStringLiteral("invoice c"), QStringLiteral("invoice ca"),
        QStringLiteral("invoice caf"), QStringLiteral("invoice café"), QStringLiteral("invoice caf"),
        QStringLiteral("invoice"), QString() };
    QList<double> keys;
    int shown = 0;
    for (const QString &query : queries) {
        timer.restart();
        model.setQuery(query);
        keys.append(timer.nsecsElapsed() / 1e6);
        if (query == QStringLiteral("invoice café"))
            shown = model.visibleCount();
    }
    // Every text built on this thread alone: what a key at opening costs when the pool's threads get no
    // processor and the key builds every part itself.
    QElapsedTimer aloneTimer;
    aloneTimer.start();
    const LibrarySearchIndex::Built alone = LibrarySearchIndex::build({ records }, calendar);
    const double aloneMs = aloneTimer.nsecsElapsed() / 1e6;

    const double first = keys.first();
    const QList<double> later = keys.mid(1);
    const double laterWorst = *std::max_element(later.cbegin(), later.cend());
    const double last = keys.at(queries.indexOf(QStringLiteral("invoice café")));

    const auto row = [](const char *name, double ms) {
        std::printf(
            "%-56s %9.1f %7.0f  %-8s %7.0f  %s\n", name, ms, targetMs, verdict(ms), stallMs, verdict(ms, stallMs));
    };
    std::printf("Library search over %d captures: query change -> day sections, on the GUI thread\n", count);
    if (loaded)
        std::printf(
            "%d processes spinning meanwhile, one for every core but one, at the ordinary priority\n", busy.count());
    std::printf("%-56s %9s %7s  %-8s %7s  %s\n", "row", "ms", "results", "verdict", "stall", "verdict");
    std::printf("%-56s %9.1f %7s  %-8s %7s  %s\n", "texts built on worker threads after loading", preparedMs, "-",
        ready ? "all built" : "NOT all", "-", "off the GUI thread");
    std::printf("%-56s %9.1f %7s  %-8s %7.0f  %s\n", "  longest GUI stall meanwhile (texts handed over)", watch.worstMs,
        "-", "-", stallMs, verdict(watch.worstMs, stallMs));
    row("first key after opening (texts ready)", first);
    row("each later key, median", median(later));
    row("each later key, worst", laterWorst);
    row("last key -> results (\"invoice café\")", last);
    std::printf("%-56s %9.1f %7.0f  %-8s %7s  %s\n", "first key the moment the library opens, median of 7",
        median(atOpening), targetMs, verdict(median(atOpening)), "-", "-");
    std::printf("%-56s %9.1f %7.0f  %-8s %7.0f  %s\n", "first key the moment the library opens, worst of 7",
        atOpeningWorst, targetMs, verdict(atOpeningWorst), stallMs, verdict(atOpeningStall, stallMs));
    std::printf("%-56s %9.1f %7s  %-8s %7.0f  %s\n", "  longest GUI stall from those keys to their results",
        atOpeningStall, "-", "-", stallMs, verdict(atOpeningStall, stallMs));
    row("first key after midnight (day titles move)", afterMidnightMs);
    std::printf("%-56s %9.1f %7.0f  %s\n", "every text built on the GUI thread alone (pool starved)", aloneMs, targetMs,
        verdict(aloneMs));
    std::printf(
        "%-56s %9.1f %7s  %s\n", "before: every text built again for one key", rebuiltMs, "-", "for comparison");
    std::printf("(\"invoice café\" shows %d captures; %lld characters folded in the comparison; %lld texts built again "
                "after midnight)\n",
        shown, qlonglong(folded), qlonglong(builtAtMidnight));
    return 0;
}
