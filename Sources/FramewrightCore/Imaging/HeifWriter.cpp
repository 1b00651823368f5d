/*
 * Encodes a QImage as HEIC in memory. encode loads and initialises libheif, has planeImage copy
 * the pixels into a libheif image, compresses that into a context and then writes the context out
 * through appendTo, which collects the bytes. A failure at any of these steps gives an empty
 * array, and the smart pointers release whatever exists by then.
 */
#include "FramewrightCore/Imaging/HeifWriter.h"

#include "FramewrightCore/Imaging/HeifLibrary.h"

#include <QColorSpace>
#include <QImage>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The release function is part of the type, so the pointer stores no deleter of its own.
template<typename T, void (*Release)(T *)> struct HeifDeleter
{
    void operator()(T *object) const { Release(object); }
};
template<typename T, void (*Release)(T *)> using HeifPointer = std::unique_ptr<T, HeifDeleter<T, Release>>;

// libheif's function takes a pointer to const, which is a different function type from the
// template's void (*)(T *), hence this wrapper.
void releaseImage(heif_image *image)
{
    heif_image_release(image);
}
void releaseContext(heif_context *context)
{
    heif_context_free(context);
}
void releaseEncoder(heif_encoder *encoder)
{
    heif_encoder_release(encoder);
}

using ImagePointer = HeifPointer<heif_image, releaseImage>;
using ContextPointer = HeifPointer<heif_context, releaseContext>;
using EncoderPointer = HeifPointer<heif_encoder, releaseEncoder>;

bool ok(const heif_error &error)
{
    return error.code == heif_error_Ok;
}

// Appends instead of assigning, so output that arrives in several pieces stays whole. userData
// must be the QByteArray that encode passes to heif_context_write.
heif_error appendTo(heif_context *, const void *data, size_t size, void *userData)
{
    static_cast<QByteArray *>(userData)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "ok" };
}

// The plugins (and with them the encoders) are registered once per process; libheif counts the
// calls, and the count is never brought back to zero, since encoding may happen at any time.
void initialiseOnce()
{
    static const bool initialised = ok(heif_init(nullptr));
    Q_UNUSED(initialised);
}

ImagePointer planeImage(const QImage &image)
{
    // This one flag picks the Qt format, the libheif chroma and the bytes per pixel; the three
    // must agree or the rows are misread.
    const bool alpha = image.hasAlphaChannel();
    const QImage source = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (source.isNull())
        return {};
    heif_image *created = nullptr;
    if (!ok(heif_image_create(source.width(), source.height(), heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &created)))
        return {};
    // Takes ownership before the next call that can fail, so the returns below free the image.
    ImagePointer result(created);
    if (!ok(heif_image_add_plane(created, heif_channel_interleaved, source.width(), source.height(), 8)))
        return {};
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(created, heif_channel_interleaved, &stride);
    if (!plane)
        return {};
    // Pixel bytes without padding: an RGB row 5 pixels wide has 15, while QImage pads its line to
    // 16 and libheif uses its own stride.
    const size_t rowBytes = size_t(source.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, source.constScanLine(y), rowBytes);
    if (image.colorSpace().isValid()) {
        const QByteArray profile = image.colorSpace().iccProfile();
        // The result is not checked, so a refused profile does not stop the encoding.
        if (!profile.isEmpty())
            heif_image_set_raw_color_profile(created, "prof", profile.constData(), size_t(profile.size()));
    }
    return result;
}

} // namespace

namespace HeifWriter {

QByteArray encode(const QImage &image, int quality)
{
    if (image.isNull() || !heifLibrary().load())
        return {};
    // Must precede the encoder lookup below, which finds only registered encoders.
    initialiseOnce();
    const ImagePointer raw = planeImage(image);
    if (!raw)
        return {};
    const ContextPointer context(heif_context_alloc());
    if (!context)
        return {};
    heif_encoder *createdEncoder = nullptr;
    if (!ok(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &createdEncoder)))
        return {};
    const EncoderPointer encoder(createdEncoder);
    if (!ok(heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 0, 100))))
        return {};
    if (!ok(heif_context_encode_image(context.get(), raw.get(), encoder.get(), nullptr, nullptr)))
        return {};
    QByteArray out;
    // The 1 is the version of the heif_writer struct.
    heif_writer writer { 1, appendTo };
    // The context holds the compressed image by now; this call produces the file's bytes. Success
    // without any output counts as failure.
    if (!ok(heif_context_write(context.get(), &writer, &out)) || out.isEmpty())
        return {};
    return out;
}

} // namespace HeifWriter
