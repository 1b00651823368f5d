// Open notes and library changes: every open note reads the stored record afresh when the library
// changes, so one change costs a store plus one read of the index per open note. Measured on a
// library of 10,000 records, next to the floor of one plain load of that index from its file (a fresh
// store, no cache: the library's own load answers from its cache in microseconds, no floor to weigh a
// note against). A per-note cost within the runs' own spread is not resolved, and the verdict counts it
// at that spread rather than at its (possibly negative) difference.

#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Notes/CaptureNoteModel.h"
#include "Measure.h"
#include "SyntheticLibrary.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int records = 10000;
constexpr int repeats = 15;
constexpr double allowedPerNote = 1.2;

struct Timing
{
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
};

// Runs each operation in turn, `repeats` times, so that they share the machine's moods alike.
QList<Timing> measureInTurn(const QList<std::function<void()>> &runs)
{
    QList<QList<double>> times = Measure::millisecondsInTurn(runs, repeats);
    QList<Timing> result;
    for (QList<double> &list : times) {
        std::sort(list.begin(), list.end());
        result << Timing { list.at(list.size() / 2), list.first(), list.last() };
    }
    return result;
}

void row(const char *what, const Timing &t, double floorMs, const QString &extra = {})
{
    std::printf("%-40s %10.2f %10.2f %10.2f %8.2f  %s\n", what, t.medianMs, t.minMs, t.maxMs, t.medianMs / floorMs,
        qPrintable(extra));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const SyntheticLibrary::Opened opened(records);
    if (!opened.isValid())
        return 1;
    const QList<LibraryItem> &items = opened.items;
    CaptureLibrary &library = *opened.library;

    // The note that changes belongs to an item no note field shows; the open ones read their own.
    // The library writes a note on its writer thread: one change lasts until its announcement has
    // reached every open note.
    const QUuid changed = items.at(records / 2).id;
    int change = 0;
    int announced = 0;
    QObject::connect(&library, &LibraryController::FramewrightLibraryDidChange, &app, [&announced] { ++announced; });
    const auto changeNote = [&] {
        const int before = announced;
        if (!library.setNote(QStringLiteral("Change %1").arg(++change), changed))
            std::fprintf(stderr, "the note was not stored\n");
        while (announced == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    std::vector<std::unique_ptr<CaptureNoteModel>> open;
    const auto openNotes = [&](int count) {
        open.clear();
        for (int i = 0; i < count; ++i)
            open.push_back(std::make_unique<CaptureNoteModel>(items.at(i * 97).id, std::nullopt, library));
    };

    std::printf("Open notes on a library change: median of %d warm runs, %d records\n\n", repeats, records);
    std::printf("%-40s %10s %10s %10s %8s\n", "operation", "median ms", "min ms", "max ms", "x floor");

    // Each count is measured in turn with the floor, so both share the same moments of the machine.
    QList<Timing> changes;
    Timing floor;
    for (int count : { 0, 1, 3 }) {
        openNotes(count);
        const QList<Timing> pair
            = measureInTurn({ [&] { (void)LibraryHistoryStore(opened.root()).load(); }, changeNote });
        if (count == 0)
            floor = pair.at(0);
        changes << pair.at(1);
    }
    open.clear();

    row("load the index from its file (floor)", floor, floor.medianMs);
    row("one change, no note open", changes.at(0), floor.medianMs);
    const int counts[] = { 0, 1, 3 };
    bool within = true;
    for (int i = 1; i < 3; ++i) {
        const double perNote = (changes.at(i).medianMs - changes.at(0).medianMs) / counts[i];
        // Half the wider spread of the two rows, per note: a difference inside it is noise.
        const double spread
            = std::max(changes.at(i).maxMs - changes.at(i).minMs, changes.at(0).maxMs - changes.at(0).minMs) / 2
            / counts[i];
        const double counted = std::max(perNote, spread);
        const double ratio = counted / floor.medianMs;
        within = within && ratio <= allowedPerNote;
        row(i == 1 ? "one change, 1 note open" : "one change, 3 notes open", changes.at(i), floor.medianMs,
            QStringLiteral("%1 ms per open note (+- %2) = %3 x floor %4")
                .arg(perNote, 0, 'f', 2)
                .arg(spread, 0, 'f', 2)
                .arg(ratio, 0, 'f', 2)
                .arg(perNote < spread ? QStringLiteral("(within the spread: counted at it)") : QString()));
    }
    std::printf("\nPer open note within %.1f x the floor of a load from the file: %s\n", allowedPerNote,
        within ? "met" : "NOT met");
    return 0;
}
