#pragma once

#include "Platform/Media/ImageDecodeBound.h"
#include "Platform/Media/MediaDecoder.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class FirstFrameReader;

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
    // that is above 0. Null, with *error saying why, when the file cannot be read or the one bound of
    // decoded sizes (ImageDecodeBound) refuses it: files come from anywhere, and their headers say
    // what they like.
    static QImage readImage(const QString &path, int maxPixelSize = 0, QString *error = nullptr);
    // The same for a picture's encoded bytes (the clipboard's "image/png", say), HEIC aside.
    static QImage readImage(const QByteArray &encoded, int maxPixelSize = 0);
    // The size of a still picture (or GIF) as its decoding makes it, from its header.
    static std::optional<QSize> imageSize(const QString &path);

    static constexpr qint64 maximumPixels = ImageDecodeBound::maximumPixels;
    // A GIF is decoded whole even for a thumbnail; four thumbnails are made at once.
    static constexpr qint64 maximumUnreducedPixels = ImageDecodeBound::maximumWholePixels;

private:
    std::unique_ptr<FirstFrameReader> m_frames;
};
