// Typing into the library window's search field over 10,000 captures: the time from each change of the
// query to the model's new day sections, on the GUI thread, as the window sees it. The first key builds
// every record's search text once; the keys after it only fold the query and test substrings. Beside
// them, what one key cost when every record's text was built again for each key. Target: at most 100 ms
// from any key to its results.
//
// Usage: bench_library_search [records]   (10000 by default)

#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibrarySearch.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "SyntheticLibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double targetMs = 100;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

const char *verdict(double ms)
{
    return ms <= targetMs ? "met" : "NOT met";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10000;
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
    LibraryModel model(library);
    if (model.items().size() != count) {
        std::fprintf(stderr, "bench_library_search: the model holds %lld of %d records\n",
            qlonglong(model.items().size()), count);
        return 1;
    }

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
    const double first = keys.first();
    const QList<double> later = keys.mid(1);
    const double laterWorst = *std::max_element(later.cbegin(), later.cend());
    const double last = keys.at(queries.indexOf(QStringLiteral("invoice café")));

    std::printf("Library search over %d captures: query change -> day sections, on the GUI thread\n", count);
    std::printf("%-52s %10s %10s  %s\n", "row", "ms", "target", "verdict");
    std::printf(
        "%-52s %10.1f %10.0f  %s\n", "first key (builds every record's text once)", first, targetMs, verdict(first));
    std::printf("%-52s %10.1f %10.0f  %s\n", "each later key, median", median(later), targetMs, verdict(median(later)));
    std::printf("%-52s %10.1f %10.0f  %s\n", "each later key, worst", laterWorst, targetMs, verdict(laterWorst));
    std::printf("%-52s %10.1f %10.0f  %s\n", "last key -> results (\"invoice café\")", last, targetMs, verdict(last));
    std::printf(
        "%-52s %10.1f %10s  %s\n", "before: every text built again for one key", rebuiltMs, "-", "for comparison");
    std::printf(
        "(\"invoice café\" shows %d captures; %lld characters folded in the comparison)\n", shown, qlonglong(folded));
    return 0;
}
