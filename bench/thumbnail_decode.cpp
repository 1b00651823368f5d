// Peak memory of four thumbnails of an 80-megapixel stitched capture decoded at once, as the thumbnail
// service's four decode slots allow, beside one whole read of the same file (what the editor opens).
//
// Usage: bench_thumbnail_decode   (draws a 4000 × 20000 PNG in a temporary folder)

#include "Platform/Media/MediaReader.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Runs the work in a child, so that each row is measured from a fresh process.
long measured(const std::function<void()> &work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        work();
        const long peak = peakMegabytes();
        (void)!write(pipeEnds[1], &peak, sizeof peak);
        _exit(0);
    }
    long peak = -1;
    (void)!read(pipeEnds[0], &peak, sizeof peak);
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return peak;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("stitched.png");
    {
        QImage tall(4000, 20000, QImage::Format_RGB32);
        tall.fill(QColor(40, 120, 60));
        QPainter painter(&tall);
        for (int y = 0; y < 20000; y += 40)
            painter.fillRect(0, y, 4000, 20, QColor(230, 220, 90));
        painter.end();
        if (!tall.save(path))
            return 1;
    }
    const long baseline = peakMegabytes();
    std::printf("process before decoding: %ld MB\n", baseline);
    const long four = measured([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] { MediaReader::readImage(path, 512); });
        for (std::thread &thread : threads)
            thread.join();
    });
    std::printf("four 512-pixel thumbnails at once: peak %ld MB\n", four);
    const long whole = measured([&] { MediaReader::readImage(path); });
    std::printf("one whole read: peak %ld MB\n", whole);
    return 0;
}
