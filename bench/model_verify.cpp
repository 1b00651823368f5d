// Checking the downloaded model: our SHA-256 check of a 1.55 GB file beside sha256sum on the same
// file (the page cache warmed first, so both read from memory). Goal: within 1.1 times sha256sum.
//
// Usage: bench_model_verify [folder]   (the test file goes into a temporary folder there)

#include "FramewrightCore/Search/SearchModelFile.h"
#include "FramewrightSearch/Download/ModelIntegrity.h"
#include "Measure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (Measure::isMeasureRequest(argc, argv))
        return Measure::measureChild(argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX") : QString());
    const QString path = folder.filePath(QStringLiteral("model.gguf"));
    const qint64 total = SearchModelFile::totalBytes();

    // Random contents, written once; the digest of the same bytes is what the check expects.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(5);
    random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 written = 0; written < total;) {
        const qint64 n = std::min<qint64>(chunk.size(), total - written);
        file.write(chunk.constData(), n);
        hash.addData(QByteArrayView(chunk.constData(), n));
        written += n;
        chunk[0] = char(chunk[0] + 1);
    }
    file.close();
    const QString digest = QString::fromLatin1(hash.result().toHex());

    auto ours = [&] {
        QElapsedTimer timer;
        timer.start();
        const bool ok = !ModelIntegrity::verify(path, total, digest);
        return ok ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
    };
    ours(); // warms the page cache for both
    std::vector<double> oursTimes;
    for (int i = 0; i < 3; ++i)
        oursTimes.push_back(ours());
    std::sort(oursTimes.begin(), oursTimes.end());
    const Measure::Run theirs = Measure::median(app.applicationFilePath(), { QStringLiteral("sha256sum"), path }, 3);

    std::printf("Checking a %.2f GB model file (median of 3)\n", double(total) / 1e9);
    std::printf("%-26s %10s\n", "program", "seconds");
    std::printf("%-26s %10.3f\n", "Lumatrope ModelIntegrity", oursTimes[1]);
    std::printf("%-26s %10.3f\n", "sha256sum", theirs.wallSeconds);
    if (oursTimes[1] > 0 && theirs.ok)
        std::printf("ratio %.2f (goal: at most 1.10)\n", oursTimes[1] / theirs.wallSeconds);
    return 0;
}
