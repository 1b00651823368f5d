#include "Platform/Media/MediaReader.h"

#include "FramewrightCore/Gif/GifTiming.h"
#include "FramewrightCore/Imaging/HeifReader.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Media/ImageDecodeBound.h"
#include "Platform/Media/MovieFacts.h"

#include <QBuffer>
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
{ }

MediaReader::~MediaReader() = default;

QImage MediaReader::readImage(const QString &path, int maxPixelSize, QString *error)
{
    if (path.isEmpty())
        return {};
    OpenedFile opened(path);
    if (!opened.ok()) {
        if (error)
            *error = opened.handle.error();
        return {};
    }
    if (opened.heif) {
        // libheif decodes the whole picture before reducing it; a phone's 48-megapixel photo is
        // ordinary, so only the bound of every decode applies. It reads by path; the path has just
        // passed the check.
        const std::optional<QSize> stored = HeifReader::size(path);
        if (const std::optional<QString> refused = ImageDecodeBound::refusal(stored, maximumPixels)) {
            if (error)
                *error = *refused;
            return {};
        }
        return HeifReader::read(path, maxPixelSize);
    }
    const QByteArray header = opened.file.read(10);
    opened.file.seek(0);
    QImageReader reader(&opened.file);
    return ImageDecodeBound::read(reader, header, maxPixelSize, error);
}

QImage MediaReader::readImage(const QByteArray &encoded, int maxPixelSize)
{
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return ImageDecodeBound::read(reader, encoded.left(10), maxPixelSize);
}

std::optional<QSize> MediaReader::imageSize(const QString &path)
{
    OpenedFile opened(path);
    if (!opened.ok())
        return std::nullopt;
    if (opened.heif)
        return HeifReader::size(path);
    const QByteArray header = opened.file.read(10);
    opened.file.seek(0);
    QImageReader reader(&opened.file);
    return ImageDecodeBound::decodedSize(reader, header);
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
