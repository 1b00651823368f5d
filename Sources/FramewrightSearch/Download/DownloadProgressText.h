#pragma once

#include <QString>

// Byte counts as people read them in a download line: decimal units (1 KB = 1,000 bytes), no fraction
// for bytes and KB, one for MB, two for GB and up. The settings show sizes through the same text.
namespace DownloadProgressText {

// `keepTrailingZeros` false drops zeros at the end of the fraction ("1.5 GB" instead of "1.50 GB").
QString amount(qint64 bytes, bool keepTrailingZeros = true);

} // namespace DownloadProgressText
