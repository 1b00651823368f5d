#include "Platform/Media/ImageDecodeBound.h"

#include "FramewrightCore/Storage/RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QMovie>

#include <algorithm>

#include <unistd.h>

namespace ImageDecodeBound {

namespace {

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

std::optional<QSize> decodedSize(QImageReader &reader, const QByteArray &header)
{
    QSize size = reader.size();
    if (reader.format() == "gif") {
        if (header.size() < 10)
            return std::nullopt;
        const auto field = [&header](int at) { return int(uchar(header.at(at))) | int(uchar(header.at(at + 1))) << 8; };
        size = size.expandedTo(QSize(field(6), field(8)));
    }
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QString> refusal(const std::optional<QSize> &decoded, qint64 limit)
{
    if (!decoded)
        return QStringLiteral("The picture's size cannot be read: the file may be damaged, or not a picture.");
    if (pixelsOf(*decoded) > limit) {
        return QStringLiteral("The picture declares %1 × %2 pixels, more than Lumatrope opens (%3 megapixels).")
            .arg(decoded->width())
            .arg(decoded->height())
            .arg(limit / 1'000'000);
    }
    return std::nullopt;
}

QImage read(QImageReader &reader, const QByteArray &header, int maxPixelSize, QString *error)
{
    reader.setAutoTransform(true);
    const std::optional<QSize> stored = decodedSize(reader, header);
    const bool gif = reader.format() == "gif";
    const bool reduced = maxPixelSize > 0 && stored && std::max(stored->width(), stored->height()) > maxPixelSize;
    // Qt's PNG and JPEG readers decode straight into the scaled size, row by row: four thumbnails of
    // 80-megapixel captures at once stay within tens of megabytes. Others decode whole, then scale.
    const bool wholeFirst = gif || (reduced && !reader.supportsOption(QImageIOHandler::ScaledSize));
    if (const std::optional<QString> refused = refusal(stored, wholeFirst ? maximumWholePixels : maximumPixels)) {
        setError(error, *refused);
        return {};
    }
    QImage image;
    if (reduced) {
        // A turn keeps the longer side, so the scaled size can be chosen before the turn.
        reader.setScaledSize(stored->scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    } else if (const QImage::Format format = reader.imageFormat(); !gif && format != QImage::Format_Invalid
               && pixelsOf(*stored) * 4 > qint64(QImageReader::allocationLimit()) << 20) {
        // Above Qt's own limit, the admitted size is allocated here: Qt's decoder fills a picture of
        // the size and format it announced without weighing it again (were the format another, Qt
        // would allocate anew, within its limit).
        image = QImage(*stored, format);
        if (image.isNull()) {
            setError(error, QStringLiteral("There is not enough memory to open the picture."));
            return {};
        }
    }
    if (!reader.read(&image)) {
        setError(error, reader.errorString());
        return {};
    }
    return image;
}

QMovie *movie(const QString &path, QObject *parent, QString *error)
{
    RegularFile::Handle handle = RegularFile::open(path, RegularFile::mediaLimit);
    if (!handle.ok()) {
        setError(error, handle.error());
        return nullptr;
    }
    // The player reads the very file that was weighed: its own descriptor of the open file.
    const int descriptor = ::dup(handle.descriptor());
    auto file = std::make_unique<QFile>();
    if (descriptor < 0 || !file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        setError(error, QStringLiteral("The file could not be opened."));
        return nullptr;
    }
    const QByteArray header = file->peek(10);
    {
        QImageReader reader(file.get());
        if (const std::optional<QString> refused = refusal(decodedSize(reader, header), maximumWholePixels)) {
            setError(error, *refused);
            return nullptr;
        }
    }
    file->seek(0);
    auto *player = new QMovie(file.get(), QByteArray(), parent);
    file.release()->setParent(player);
    if (!player->isValid()) {
        setError(error, QStringLiteral("The file is not a picture Lumatrope can play."));
        delete player;
        return nullptr;
    }
    return player;
}

} // namespace ImageDecodeBound
