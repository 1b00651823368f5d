#pragma once

#include <QList>
#include <QString>

#include <optional>

// The screenshot file formats, stored by their raw value under "screenshotFormat".
enum class ImageFormat { png, jpeg, heic };

namespace ImageFormats {

const QList<ImageFormat> &allCases();
QString rawValue(ImageFormat format);
std::optional<ImageFormat> fromRawValue(const QString &raw); // exact, case-sensitive
QString title(ImageFormat format);
QString fileExtension(ImageFormat format);

} // namespace ImageFormats

// The formats the Save As panel offers: the image formats and a one-page PDF.
enum class SaveAsFormat { png, jpeg, heic, pdf };

namespace SaveAsFormats {

const QList<SaveAsFormat> &allCases();
QString rawValue(SaveAsFormat format);
std::optional<SaveAsFormat> fromRawValue(const QString &raw); // exact, case-sensitive
SaveAsFormat fromImageFormat(ImageFormat format);
std::optional<ImageFormat> imageFormat(SaveAsFormat format); // none for pdf
QString fileExtension(SaveAsFormat format);

} // namespace SaveAsFormats
