/*
 * Reads HEIF pictures through libheif into QImage, or reports just their size. Both read and size
 * go through open, which loads the library, initialises it and yields the context with its primary
 * image handle; an empty handle means that some step failed. Every libheif object is held by a
 * unique_ptr, so early returns release what was made so far.
 */
#include "FramewrightCore/Imaging/HeifReader.h"

#include "FramewrightCore/Imaging/HeifLibrary.h"

#include <QFile>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct ContextFree
{
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleRelease
{
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageRelease
{
    void operator()(heif_image *i) const { heif_image_release(i); }
};

bool ok(const heif_error &error)
{
    return error.code == heif_error_Ok;
}

void initialiseOnce()
{
    // A static initialiser runs once per process, and threads that arrive meanwhile wait for it to
    // finish.
    static const bool initialised = ok(heif_init(nullptr));
    Q_UNUSED(initialised);
}

// Members are destroyed in reverse order, so the handle is released before the context it came
// from. Keep context declared first.
struct Opened
{
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> handle;
};

Opened open(const QString &path)
{
    // Has to come before every other libheif call, since those are forwarded to the loaded
    // library.
    if (!heifLibrary().load())
        return {};
    initialiseOnce();
    Opened opened;
    opened.context.reset(heif_context_alloc());
    if (!opened.context)
        return {};
    const QByteArray file = QFile::encodeName(path);
    if (!ok(heif_context_read_from_file(opened.context.get(), file.constData(), nullptr)))
        return {};
    heif_image_handle *handle = nullptr;
    if (!ok(heif_context_get_primary_image_handle(opened.context.get(), &handle)))
        return {};
    opened.handle.reset(handle);
    return opened;
}

} // namespace

namespace HeifReader {

bool isHeif(QByteArrayView head)
{
    if (head.size() < 12)
        return false;
    // Every HEIF file opens with its file-type box. Anything else is not one, and is told so without
    // loading the library.
    if (head.sliced(4, 4) != QByteArrayView("ftyp") || !heifLibrary().load())
        return false;
    // 64 bytes at most are passed on, which also keeps the size within int.
    const heif_filetype_result kind = heif_check_filetype(
        reinterpret_cast<const uint8_t *>(head.data()), int(std::min<qsizetype>(head.size(), 64)));
    // A file recognised as HEIF that libheif cannot decode, or is unsure about, counts as no.
    return kind == heif_filetype_yes_supported;
}

QImage read(const QString &path, int maxPixelSize)
{
    Opened opened = open(path);
    if (!opened.handle)
        return {};
    heif_image *decoded = nullptr;
    // The default options apply the file's rotation and mirroring.
    if (!ok(heif_decode_image(
            opened.handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)))
        return {};
    std::unique_ptr<heif_image, ImageRelease> image(decoded);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // Each row copied below takes width * 4 bytes, so a shorter stride would make the copy run
    // past the row.
    if (!plane || width <= 0 || height <= 0 || stride < width * 4)
        return {};
    QImage result(width, height, QImage::Format_RGBA8888);
    if (result.isNull())
        return {};
    // Copied row by row because libheif may pad its rows: the source steps by stride, the target
    // by QImage's own line length.
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + qsizetype(y) * stride, size_t(width) * 4);
    // Frees the decoded picture before scaling, which needs memory for another image.
    image.reset();
    // Only ever shrinks: with a limit of 1000, 4000 × 3000 becomes 1000 × 750, while 800 × 600
    // stays as it is.
    if (maxPixelSize > 0 && std::max(width, height) > maxPixelSize)
        result = result.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return result;
}

std::optional<QSize> size(const QString &path)
{
    Opened opened = open(path);
    if (!opened.handle)
        return std::nullopt;
    const int width = heif_image_handle_get_width(opened.handle.get());
    const int height = heif_image_handle_get_height(opened.handle.get());
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace HeifReader
