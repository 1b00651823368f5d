#pragma once

#include "Platform/Media/MediaDecoder.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class FirstFrameReader;
class QImageReader;

// The program's one reader of capture files: PNG, JPEG and the first frame of a GIF through Qt's
// image reader (turned as the file says), HEIC through libheif, movies through FFmpeg. Thread-safe.
class MediaReader final : public MediaDecoder
{
public:
    MediaReader();
    ~MediaReader() override;

    QImage thumbnail(const QString &path, LibraryMediaKind kind, int maxPixelSize) override;
    LibraryMediaInfo info(const QString &path, LibraryMediaKind kind) override;

    // A still picture (the first frame of a GIF), upright, its longer side at most maxPixelSize when
    // that is above 0. Null when the file cannot be read, or when decoding it would make more than
    // maximumPixels (or, for a reduced picture of a format that cannot decode reduced, more than
    // maximumUnreducedPixels): files come from anywhere, and their headers say what they like.
    static QImage readImage(const QString &path, int maxPixelSize = 0);
    // The same for a picture's encoded bytes (the clipboard's "image/png", say), HEIC aside.
    static QImage readImage(const QByteArray &encoded, int maxPixelSize = 0);
    // The size of a still picture (or GIF) as its decoding makes it, from its header.
    static std::optional<QSize> imageSize(const QString &path);

    // Above the largest stitched capture (about 80 megapixels).
    static constexpr qint64 maximumPixels = 100'000'000;
    // A GIF is decoded whole even for a thumbnail; four thumbnails are made at once.
    static constexpr qint64 maximumUnreducedPixels = 36'000'000;

    // Qt refuses pictures above 128 MiB decoded; stitched captures reach about 80 megapixels (320 MB
    // as RGBA). Raises the bound once to admit them, never lifting it, so that a hostile header
    // cannot ask for any size. Idempotent.
    static void admitLargeImages();
    static constexpr int allocationLimitMiB = 512;

private:
    static QImage read(QImageReader &reader, const QByteArray &header, int maxPixelSize);

    std::unique_ptr<FirstFrameReader> m_frames;
};
