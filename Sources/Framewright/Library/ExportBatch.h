#pragma once

#include "FramewrightCore/Imaging/ImageFormat.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/ExportJob.h"

#include <QByteArray>

#include <functional>
#include <optional>

// Writes a batch of exports one after the other, so that each free name is taken before the next is
// chosen. Runs on any thread; the caller keeps it off the GUI thread.
namespace ExportBatch {

// The file work, replaceable in tests.
struct Io
{
    std::function<std::optional<QByteArray>(const QImage &, ImageFormat)> encode;
    std::function<AtomicFile::Result(const QString &path, const QByteArray &data)> writeFile;
    std::function<AtomicFile::Result(const QString &from, const QString &to)> copyFile;
    std::function<QImage(const QString &path)> readImage;

    static Io standard();
};

// Why nothing can be written into the export folder, which is never made: a folder that went away
// is reported. Nothing when it is there.
std::optional<QString> missingFolder(const QString &folder);

ExportResults write(const QList<ExportJob> &jobs, const QString &folder, ImageFormat format, const Io &io);

// Copies a file as it is into the folder under the first free name like fileName, taken just before
// the copy.
ExportResult copyFile(const QString &source, const QString &folder, const QString &fileName, const Io &io);

// Encodes a picture in the format and writes it into the folder under the first free name like
// fileName, taken just before the write so that two exports never pick the same one. `png`, when
// given, is the picture already encoded as PNG and is written as it is when the format is PNG.
ExportResult writeImage(const QImage &image, const QByteArray &png, const QString &folder, const QString &fileName,
    ImageFormat format, const Io &io);

} // namespace ExportBatch
