#include "Platform/Media/MediaReader.h"

#include "FramewrightCore/Gif/GifTiming.h"
#include "FramewrightCore/Imaging/HeifReader.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/MovieFacts.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

bool isHeifFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return HeifReader::isHeif(file.read(64));
}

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
    if (isHeifFile(path))
        return HeifReader::read(path, maxPixelSize);
    QImageReader reader(path);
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
    if (isHeifFile(path))
        return HeifReader::size(path);
    QImageReader reader(path);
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
    const QFileInfo file(path);
    if (file.exists() && file.isFile())
        info.fileSize = file.size();
    if (kind == LibraryMediaKind::movie) {
        const MovieFacts facts = MovieFacts::read(path);
        info.duration = facts.duration;
        info.pixelSize = facts.pixelSize;
        return info;
    }
    info.pixelSize = imageSize(path);
    if (kind == LibraryMediaKind::gif) {
        QFile gif(path);
        if (gif.open(QIODevice::ReadOnly)) {
            // Mapped, not read: only the block headers are visited.
            const qint64 size = gif.size();
            if (uchar *mapped = size > 0 ? gif.map(0, size) : nullptr)
                info.duration = GifTiming::duration(QByteArrayView(reinterpret_cast<const char *>(mapped), size));
        }
    }
    return info;
}
