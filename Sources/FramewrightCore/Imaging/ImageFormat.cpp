/*
 * Maps the image and Save As formats to their names, titles and file extensions, and back from
 * names. The Save As functions convert to an image format first and reuse its answers, so the
 * strings of the shared formats are written once and only PDF is handled separately.
 */
#include "FramewrightCore/Imaging/ImageFormat.h"

namespace ImageFormats {

const QList<ImageFormat> &allCases()
{
    // fromRawValue searches this list, so a format left out of it could not be found by name.
    static const QList<ImageFormat> cases { ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic };
    return cases;
}

QString rawValue(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return QStringLiteral("png");
    case ImageFormat::jpeg:
        return QStringLiteral("jpeg");
    case ImageFormat::heic:
        return QStringLiteral("heic");
    }
    Q_UNREACHABLE();
}

// The match is exact and case-sensitive: "jpeg" is found, "JPEG" and "jpg" are not.
std::optional<ImageFormat> fromRawValue(const QString &raw)
{
    for (ImageFormat format : allCases()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

QString title(ImageFormat format)
{
    return rawValue(format).toUpper();
}

QString fileExtension(ImageFormat format)
{
    // JPEG's extension differs from its raw value, so an extension cannot stand in for the name in
    // fromRawValue.
    return format == ImageFormat::jpeg ? QStringLiteral("jpg") : rawValue(format);
}

} // namespace ImageFormats

namespace SaveAsFormats {

const QList<SaveAsFormat> &allCases()
{
    static const QList<SaveAsFormat> cases { SaveAsFormat::png, SaveAsFormat::jpeg, SaveAsFormat::heic,
        SaveAsFormat::pdf };
    return cases;
}

QString rawValue(SaveAsFormat format)
{
    if (const auto image = imageFormat(format))
        return ImageFormats::rawValue(*image);
    // Whatever has no image format is named "pdf", so a second such format would need a case of
    // its own here and in fileExtension.
    return QStringLiteral("pdf");
}

std::optional<SaveAsFormat> fromRawValue(const QString &raw)
{
    for (SaveAsFormat format : allCases()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

SaveAsFormat fromImageFormat(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png:
        return SaveAsFormat::png;
    case ImageFormat::jpeg:
        return SaveAsFormat::jpeg;
    case ImageFormat::heic:
        return SaveAsFormat::heic;
    }
    Q_UNREACHABLE();
}

// Undoes fromImageFormat for the three shared formats. The absent value for PDF is what rawValue,
// fileExtension and ImageEncoder::saveAsData branch on.
std::optional<ImageFormat> imageFormat(SaveAsFormat format)
{
    switch (format) {
    case SaveAsFormat::png:
        return ImageFormat::png;
    case SaveAsFormat::jpeg:
        return ImageFormat::jpeg;
    case SaveAsFormat::heic:
        return ImageFormat::heic;
    case SaveAsFormat::pdf:
        return std::nullopt;
    }
    Q_UNREACHABLE();
}

QString fileExtension(SaveAsFormat format)
{
    if (const auto image = imageFormat(format))
        return ImageFormats::fileExtension(*image);
    return QStringLiteral("pdf");
}

} // namespace SaveAsFormats
