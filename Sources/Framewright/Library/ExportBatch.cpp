/*
 * Turns pictures and source files into files in one folder and reports each as a path or as a
 * failure with its sentence. write() sends the jobs in order through writeOne(), which copies a
 * source, decodes and encodes it again, or encodes a picture already in memory. These routes all
 * end in place(), which checks the folder, picks the name and does the write. Contents are read,
 * encoded and written through the caller's Io, while the folder and source checks ask the file
 * system directly.
 */
#include "Framewright/Library/ExportBatch.h"

#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Storage/FreeFileName.h"
#include "Platform/Media/MediaReader.h"

#include <QFileInfo>

namespace ExportBatch {

Io Io::standard()
{
    return {
        [](const QImage &image, ImageFormat format) {
            return ImageEncoder::data(image, format, ImageEncoder::saveAsQuality);
        },
        [](const QString &path, const QByteArray &data) { return AtomicFile::write(path, data); },
        [](const QString &from, const QString &to) { return AtomicFile::createCopy(from, to); },
        [](const QString &path) { return MediaReader::readImage(path); },
    };
}

std::optional<QString> missingFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return std::nullopt;
    return QStringLiteral("The folder “%1” doesn’t exist.").arg(folder);
}

namespace {

ExportResult failed(ExportResult::Failure failure, const QString &error)
{
    return { std::nullopt, failure, error };
}

// Writes the encoded picture, or copies the source file when there is none, under a free name.
ExportResult place(const std::optional<QByteArray> &data, const QString &source, const QString &folder,
    const QString &fileName, const Io &io)
{
    using Failure = ExportResult::Failure;
    // Checked for each file, so when the folder vanishes during a batch the later jobs fail with
    // this message and the earlier results stand.
    if (const std::optional<QString> missing = missingFolder(folder))
        return failed(Failure::writing, *missing);
    const QString target = FreeFileName::in(folder, fileName);
    // Only an absent value means copying: encoded data that is present but empty would still be
    // written.
    const AtomicFile::Result written = data ? io.writeFile(target, *data) : io.copyFile(source, target);
    // Replaced but not flushed is still a file the user can open.
    if (!written.ok && !written.replaced)
        return failed(Failure::writing, written.error);
    return { target, Failure::none, {} };
}

ExportResult writeOne(const ExportJob &job, const QString &folder, ImageFormat format, const Io &io)
{
    using Failure = ExportResult::Failure;
    // A null image marks a job that lives only in its source file.
    const bool fromSource = job.image.isNull();
    if (fromSource && (job.source.isEmpty() || !QFileInfo(job.source).isFile()))
        return failed(Failure::missing, QStringLiteral("The capture’s file is missing."));
    // A plain copy keeps the source's bytes, so the batch's format has no effect on it.
    if (fromSource && !job.encodeSource)
        return copyFile(job.source, folder, job.fileName, io);
    const QImage picture = fromSource ? io.readImage(job.source) : job.image;
    if (picture.isNull())
        return failed(Failure::unreadable, QStringLiteral("Lumatrope could not open this image."));
    // No ready PNG is passed on, which makes writeImage() encode the picture in every format.
    return writeImage(picture, {}, folder, job.fileName, format, io);
}

} // namespace

ExportResult writeImage(const QImage &image, const QByteArray &png, const QString &folder, const QString &fileName,
    ImageFormat format, const Io &io)
{
    // With PNG bytes at hand and PNG wanted, the image itself is not looked at.
    const std::optional<QByteArray> data
        = format == ImageFormat::png && !png.isEmpty() ? std::optional(png) : io.encode(image, format);
    if (!data)
        return failed(ExportResult::Failure::encoding,
            QStringLiteral("The capture could not be encoded as %1.").arg(ImageFormats::title(format)));
    return place(data, {}, folder, fileName, io);
}

ExportResult copyFile(const QString &source, const QString &folder, const QString &fileName, const Io &io)
{
    return place(std::nullopt, source, folder, fileName, io);
}

ExportResults write(const QList<ExportJob> &jobs, const QString &folder, ImageFormat format, const Io &io)
{
    ExportResults results;
    results.reserve(jobs.size());
    // A failed job does not stop the batch; the result at index i belongs to the job at index i.
    for (const ExportJob &job : jobs)
        results.append(writeOne(job, folder, format, io));
    return results;
}

} // namespace ExportBatch
