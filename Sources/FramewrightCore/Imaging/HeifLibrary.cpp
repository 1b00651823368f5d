/*
 * Lets the rest of the program call libheif by its usual names while the library itself is loaded
 * at run time. Each wrapper below has the name and signature declared in heif.h and hands its
 * arguments to FW_LATE_FORWARD together with the one shared library object. HeifReader and
 * HeifWriter ask that object to load before they make their first libheif call, and give up when
 * it cannot. The wrappers add no checks or conversions of their own, so libheif's rules on
 * arguments and ownership apply to callers unchanged.
 */
#include "FramewrightCore/Imaging/HeifLibrary.h"

#include <libheif/heif.h>
#include <libheif/heif_version.h>

// The major version sits above bit 24, so 0x01000000 passes and 0x02000000 stops the build.
// Headers and loaded file have to agree, because the wrappers take their types and signatures from
// the headers.
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "the library's file name below names its major version");

LateLibrary &heifLibrary()
{
    // Built on the first call, once even when several threads arrive together. Every caller gets
    // this same object, so the reader and the writer share one loaded library.
    static LateLibrary library(QStringLiteral("libheif"), { QByteArrayLiteral("libheif.so.1") });
    return library;
}

// The functions the program calls, forwarded to the loaded library. Hidden: a library loaded later must
// bind to libheif itself, not to these.
#pragma GCC visibility push(hidden)

extern "C" enum heif_filetype_result heif_check_filetype(const uint8_t *data, int len)
{
    // The macro gets the function's own name, which must match the enclosing wrapper. A wrapper
    // for another libheif function belongs inside this visibility block too, or it would not be
    // hidden.
    FW_LATE_FORWARD(heifLibrary(), heif_check_filetype, data, len);
}

extern "C" struct heif_context *heif_context_alloc(void)
{
    FW_LATE_FORWARD(heifLibrary(), heif_context_alloc);
}

// options and out_image_handle are passed on as they come; HeifWriter gives null for both, as it
// wants the defaults and no handle back.
extern "C" struct heif_error heif_context_encode_image(struct heif_context *context, const struct heif_image *image,
    struct heif_encoder *encoder, const struct heif_encoding_options *options,
    struct heif_image_handle **out_image_handle)
{
    FW_LATE_FORWARD(heifLibrary(), heif_context_encode_image, context, image, encoder, options, out_image_handle);
}

extern "C" void heif_context_free(struct heif_context *context)
{
    // The release functions go through the library as well, so the smart pointers that call them
    // hold only objects made after a successful load.
    FW_LATE_FORWARD(heifLibrary(), heif_context_free, context);
}

extern "C" struct heif_error heif_context_get_encoder_for_format(
    struct heif_context *context, enum heif_compression_format format, struct heif_encoder **outEncoder)
{
    FW_LATE_FORWARD(heifLibrary(), heif_context_get_encoder_for_format, context, format, outEncoder);
}

extern "C" struct heif_error heif_context_get_primary_image_handle(
    struct heif_context *ctx, struct heif_image_handle **outHandle)
{
    FW_LATE_FORWARD(heifLibrary(), heif_context_get_primary_image_handle, ctx, outHandle);
}

extern "C" struct heif_error heif_context_read_from_file(
    struct heif_context *context, const char *filename, const struct heif_reading_options *options)
{
    FW_LATE_FORWARD(heifLibrary(), heif_context_read_from_file, context, filename, options);
}

// The writer carries a callback that libheif calls with the encoded bytes, and userdata reaches
// that callback untouched. HeifWriter uses it to pass its output array.
extern "C" struct heif_error heif_context_write(
    struct heif_context *context, struct heif_writer *writer, void *userdata)
{
    FW_LATE_FORWARD(heifLibrary(), heif_context_write, context, writer, userdata);
}

extern "C" struct heif_error heif_decode_image(const struct heif_image_handle *in_handle, struct heif_image **out_img,
    enum heif_colorspace colorspace, enum heif_chroma chroma, const struct heif_decoding_options *options)
{
    FW_LATE_FORWARD(heifLibrary(), heif_decode_image, in_handle, out_img, colorspace, chroma, options);
}

extern "C" void heif_encoder_release(struct heif_encoder *encoder)
{
    FW_LATE_FORWARD(heifLibrary(), heif_encoder_release, encoder);
}

extern "C" struct heif_error heif_encoder_set_lossy_quality(struct heif_encoder *encoder, int quality)
{
    FW_LATE_FORWARD(heifLibrary(), heif_encoder_set_lossy_quality, encoder, quality);
}

extern "C" struct heif_error heif_image_add_plane(
    struct heif_image *image, enum heif_channel channel, int width, int height, int bit_depth)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_add_plane, image, channel, width, height, bit_depth);
}

extern "C" struct heif_error heif_image_create(
    int width, int height, enum heif_colorspace colorspace, enum heif_chroma chroma, struct heif_image **out_image)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_create, width, height, colorspace, chroma, out_image);
}

extern "C" int heif_image_get_height(const struct heif_image *image, enum heif_channel channel)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_get_height, image, channel);
}

// out_stride receives the bytes from one row to the next, which can exceed the pixel bytes of a
// row, so callers have to step by it.
extern "C" uint8_t *heif_image_get_plane(struct heif_image *image, enum heif_channel channel, int *out_stride)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_get_plane, image, channel, out_stride);
}

extern "C" const uint8_t *heif_image_get_plane_readonly(
    const struct heif_image *image, enum heif_channel channel, int *out_stride)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_get_plane_readonly, image, channel, out_stride);
}

extern "C" int heif_image_get_width(const struct heif_image *image, enum heif_channel channel)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_get_width, image, channel);
}

extern "C" int heif_image_handle_get_height(const struct heif_image_handle *handle)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_handle_get_height, handle);
}

extern "C" int heif_image_handle_get_width(const struct heif_image_handle *handle)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_handle_get_width, handle);
}

extern "C" void heif_image_handle_release(const struct heif_image_handle *handle)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_handle_release, handle);
}

extern "C" void heif_image_release(const struct heif_image *image)
{
    FW_LATE_FORWARD(heifLibrary(), heif_image_release, image);
}

// The const on profile_size is not part of the function's type, so it makes no difference to
// callers.
extern "C" struct heif_error heif_image_set_raw_color_profile(struct heif_image *image,
    const char *profile_type_fourcc_string, const void *profile_data, const size_t profile_size)
{
    FW_LATE_FORWARD(
        heifLibrary(), heif_image_set_raw_color_profile, image, profile_type_fourcc_string, profile_data, profile_size);
}

// HeifReader and HeifWriter each call this once per process, so libheif may see two calls.
extern "C" struct heif_error heif_init(struct heif_init_params *params)
{
    FW_LATE_FORWARD(heifLibrary(), heif_init, params);
}

#pragma GCC visibility pop
