#include "Platform/Media/MediaReader.h"

#include "FramewrightCore/Gif/GifTiming.h"
#include "FramewrightCore/Imaging/HeifReader.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/MovieFacts.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>

namespace {

// A capture file opened through the one check of named files (a regular file, opened without
// waiting, of bounded size) and read from that open file: a pipe or a device in the library's place
// can neither hang a reader nor feed it without end.
struct OpenedFile
{
    RegularFile::Handle handle;
    QFile file;
    bool heif = false;

    explicit OpenedFile(const QString &path) : handle(RegularFile::open(path, RegularFile::mediaLimit))
    {
        if (!handle.ok() || !file.open(handle.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return;
        heif = HeifReader::isHeif(file.read(64));
        file.seek(0);
    }
    bool ok() const { return file.isOpen(); }
};

} // namespace

MediaReader::MediaReader() : m_frames(std::make_unique<FfmpegFirstFrameReader>())
{
    admitLargeImages();
}

MediaReader::~MediaReader() = default;

void MediaReader::admitLargeImages()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), allocationLimitMiB));
        return true;
    }();
    Q_UNUSED(raised);
}

QImage MediaReader::readImage(const QString &path, int maxPixelSize)
{
    if (path.isEmpty())
        return {};
    admitLargeImages();
    OpenedFile opened(path);
    if (!opened.ok())
        return {};
    // libheif reads by path; the path has just passed the check.
    if (opened.heif)
        return HeifReader::read(path, maxPixelSize);
    QImageReader reader(&opened.file);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // A turn keeps the longer side, so the scaled size can be chosen before the turn.
    // Qt's PNG and JPEG readers decode straight into the scaled size, row by row: four thumbnails of
    // 80-megapixel captures at once stay within tens of megabytes.
    if (maxPixelSize > 0 && stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

std::optional<QSize> MediaReader::imageSize(const QString &path)
{
    OpenedFile opened(path);
    if (!opened.ok())
        return std::nullopt;
    if (opened.heif)
        return HeifReader::size(path);
    QImageReader reader(&opened.file);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

QImage MediaReader::thumbnail(const QString &path, LibraryMediaKind kind, int maxPixelSize)
{
    if (kind == LibraryMediaKind::movie)
        return m_frames->firstFrame(path, maxPixelSize);
    return readImage(path, maxPixelSize);
}

LibraryMediaInfo MediaReader::info(const QString &path, LibraryMediaKind kind)
{
    LibraryMediaInfo info;
    OpenedFile opened(path);
    if (!opened.ok())
        return info;
    info.fileSize = opened.handle.size();
    if (kind == LibraryMediaKind::movie) {
        const MovieFacts facts = MovieFacts::read(path);
        info.duration = facts.duration;
        info.pixelSize = facts.pixelSize;
        return info;
    }
    info.pixelSize = imageSize(path);
    if (kind == LibraryMediaKind::gif) {
        // Mapped, not read: only the block headers are visited.
        const qint64 size = opened.handle.size();
        if (uchar *mapped = size > 0 ? opened.file.map(0, size) : nullptr)
            info.duration = GifTiming::duration(QByteArrayView(reinterpret_cast<const char *>(mapped), size));
    }
    return info;
}
