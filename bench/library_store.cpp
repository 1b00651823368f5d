// Library store: the cost of adding one capture to a large library and of loading it, next to the
// physical floor of writing the index file's bytes once (atomically and durably), and of a load asked
// again of an index that has not changed since.

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryIndexCoding.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "Measure.h"
#include "SyntheticLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int repeats = 15;

// Resident set size and its peak since the last reset, in MiB, from /proc/self/status.
double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Measured
{
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
    double peakGrowthMiB = 0;
};

Measured summarise(QList<double> times, double peakGrowth)
{
    std::sort(times.begin(), times.end());
    return { times.at(times.size() / 2), times.first(), times.last(), peakGrowth };
}

// Times one run of each operation in turn, `repeats` times, so that they share the machine's
// moods (other programs, the disk's own caching) alike. Then runs each once more for its peak
// memory, after handing freed memory back to the system so that the peak counts what the run
// itself touches (the timed runs keep the warm heap a long-running program has).
QList<Measured> measureInTurn(const QList<std::function<void()>> &runs)
{
    const QList<QList<double>> times = Measure::millisecondsInTurn(runs, repeats);
    QList<Measured> result;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        malloc_trim(0);
        const double before = statusMiB("VmRSS:");
        resetPeak();
        runs.at(r)();
        result << summarise(times.at(r), statusMiB("VmHWM:") - before);
    }
    return result;
}

Measured measure(const std::function<void()> &run)
{
    return measureInTurn({ run }).first();
}

void row(const char *what, int records, const Measured &m, double floorMs)
{
    std::printf("%-34s %8d %10.2f %10.2f %10.2f %12.1f %10s\n", what, records, m.medianMs, m.minMs, m.maxMs,
        m.peakGrowthMiB, floorMs > 0 ? qPrintable(QString::number(m.medianMs / floorMs, 'f', 2)) : "");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    std::printf(
        "Library store: median of %d warm runs; peak = growth of the resident set in one run from a trimmed heap\n\n",
        repeats);
    std::printf("%-34s %8s %10s %10s %10s %12s %10s\n", "operation", "records", "median ms", "min ms", "max ms",
        "peak MiB", "x floor");

    // Addition to a library of 10,000 records, against the floor of writing its index once.
    constexpr int libraryRecords = 10000;
    const QString root = dir.path() + QLatin1String("/library");
    LibraryHistoryStore store(root);
    if (!store.save(SyntheticLibrary::make(libraryRecords)))
        return 2;
    const QByteArray indexBytes = [&] {
        QFile index(store.indexPath());
        index.open(QIODevice::ReadOnly);
        return index.readAll();
    }();

    const QString floorPath = dir.path() + QLatin1String("/floor.json");
    const QByteArray png(64 * 1024, '\x5a');
    int added = 0;
    const QList<Measured> pair = measureInTurn({
        [&] { (void)AtomicFile::write(floorPath, indexBytes); },
        [&] {
            if (store.addImage(
                    png, 640, 480, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTimeUtc()))
                ++added;
        },
    });
    const Measured &floor = pair.at(0);
    const Measured &addition = pair.at(1);
    const Measured plain = measure([&] {
        QFile file(floorPath + QLatin1String(".plain"));
        file.open(QIODevice::WriteOnly);
        file.write(indexBytes);
    });
    const Measured check = measure([&] { (void)LibraryIndexDocument::parse(indexBytes); });
    const LibraryIndexDocument document = LibraryIndexDocument::parse(indexBytes).value();
    const LibraryItem newItem(
        QUuid::createUuid(), LibraryMediaKind::image, QStringLiteral("A/b.png"), QDateTime::currentDateTimeUtc());
    const Measured rewrite = measure([&] { (void)document.write({ newItem }, [](QByteArrayView) { return true; }); });

    row("write index bytes once (floor)", libraryRecords, floor, floor.medianMs);
    row("  same, without fsync", libraryRecords, plain, floor.medianMs);
    row("add one capture (64 KiB picture)", libraryRecords, addition, floor.medianMs);
    row("  of which: check the index", libraryRecords, check, floor.medianMs);
    row("  of which: encode the new index", libraryRecords, rewrite, floor.medianMs);
    if (added < repeats)
        std::printf("(%d of %d additions failed)\n", repeats - added, repeats);
    std::printf("\n");

    // Loads of growing libraries: time per record should stay flat.
    for (int records : { 1250, 2500, 5000, 10000, 20000 }) {
        LibraryHistoryStore sized(dir.path() + QStringLiteral("/sized-%1").arg(records));
        if (!sized.save(SyntheticLibrary::make(records)))
            return 3;
        qsizetype loaded = 0;
        // A store of its own each time reads the file; the same store asked again answers what it read.
        const Measured load = measure([&] { loaded = LibraryHistoryStore(sized.rootPath()).load()->size(); });
        const double bytes = QFileInfo(sized.indexPath()).size();
        std::printf("%-34s %8d %10.2f %10.2f %10.2f %12.1f %10s   %.2f µs/record, %.1f MiB index\n", "load library",
            int(loaded), load.medianMs, load.minMs, load.maxMs, load.peakGrowthMiB, "", load.medianMs * 1000 / records,
            bytes / (1024 * 1024));
        (void)sized.load();
        const Measured again = measure([&] { loaded = sized.load()->size(); });
        std::printf("%-34s %8d %10.3f %10.3f %10.3f %12.1f %10s\n", "  load again, index unchanged", int(loaded),
            again.medianMs, again.minMs, again.maxMs, again.peakGrowthMiB, "");
    }
    std::printf("\nIndex of %d records: %.1f MiB\n", libraryRecords, indexBytes.size() / (1024.0 * 1024.0));
    return 0;
}
