#include "Framewright/Library/SafekeptCaptures.h"

#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Naming/CaptureFileName.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/FreeFileName.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimeZone>
#include <QUuid>
#include <QtEndian>

#include <cstring>

namespace SafekeptCaptures {

namespace {

constexpr char magicText[] = "LUMATROPE PIXELS 1\n";
const QByteArray magic(magicText);
constexpr qsizetype fieldCount = 4; // width, height, bytes per line, QImage::Format
constexpr qsizetype headerSize = qsizetype(sizeof(magicText) - 1) + fieldCount * 4;
constexpr quint32 largestSide = 1 << 16;
constexpr qint64 largestFile = qint64(4) << 30;
const QString suffix = QStringLiteral(".pixels");
const QString partSuffix = QStringLiteral(".part");

} // namespace

QString folder()
{
    // Written at every capture, in a few milliseconds: the private temporary folder, not the data folder.
    const QString temporary = Paths::privateTemporaryFolder();
    return temporary.isEmpty() ? QString() : temporary + QStringLiteral("/Unsaved Captures/Pending");
}

namespace {

// What comes before the pixels: the magic line, then the four fields, little-endian.
QByteArray header(const QImage &image)
{
    static_assert(headerSize == 35);
    QByteArray bytes(headerSize, Qt::Uninitialized);
    std::memcpy(bytes.data(), magic.constData(), magic.size());
    const quint32 fields[fieldCount]
        = { quint32(image.width()), quint32(image.height()), quint32(image.bytesPerLine()), quint32(image.format()) };
    for (qsizetype i = 0; i < fieldCount; ++i)
        qToLittleEndian(fields[i], bytes.data() + magic.size() + i * 4);
    return bytes;
}

} // namespace

QByteArray serialize(const QImage &image)
{
    if (image.isNull())
        return {};
    return header(image)
        + QByteArray::fromRawData(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
}

QImage deserialize(const QByteArray &bytes)
{
    if (bytes.size() < headerSize || !bytes.startsWith(magic))
        return {};
    quint32 fields[fieldCount];
    for (qsizetype i = 0; i < fieldCount; ++i)
        fields[i] = qFromLittleEndian<quint32>(bytes.constData() + magic.size() + i * 4);
    const auto [width, height, bytesPerLine, format] = fields;
    if (width < 1 || height < 1 || width > largestSide || height > largestSide || format == 0
        || format >= quint32(QImage::NImageFormats))
        return {};
    // One line of the format tells how many bytes a line needs at the least.
    const QImage line(int(width), 1, QImage::Format(format));
    if (line.isNull() || quint32(line.bytesPerLine()) > bytesPerLine || bytesPerLine % 4 != 0
        || bytes.size() - headerSize != qint64(bytesPerLine) * height)
        return {};
    return QImage(reinterpret_cast<const uchar *>(bytes.constData() + headerSize), int(width), int(height),
        qsizetype(bytesPerLine), QImage::Format(format))
        .copy();
}

QString keep(const QImage &image)
{
    const QString kept = folder();
    if (kept.isEmpty() || image.isNull() || !QDir().mkpath(kept))
        return {};
    const QString path = kept + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
    // Written under a name the sweep knows to be unfinished, then named: a killed write leaves no
    // half picture that looks whole. No fsync: the page cache outlives a killed program, and waiting for
    // the disk would hold up the shutter; the library's own write syncs a moment later.
    QFile file(path + partSuffix);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return {};
    // The pixels go to the file straight from the picture, not through a copy.
    const QByteArray head = header(image);
    const bool written = file.write(head) == head.size()
        && file.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()) == image.sizeInBytes();
    file.close();
    if (!written || !QFile::rename(path + partSuffix, path)) {
        QFile::remove(path + partSuffix);
        return {};
    }
    return path;
}

void release(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

namespace {

// The picture files among the paths, folders opened one level down.
QStringList pictureFiles(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) {
            for (const QFileInfo &inside : QDir(path).entryInfoList(QDir::Files))
                files.append(inside.filePath());
        } else if (info.isFile()) {
            files.append(path);
        }
    }
    return files;
}

bool heldIn(const QImage &picture, const QStringList &files)
{
    for (const QString &file : files) {
        // Only a file of the same size is read whole.
        if (QImageReader(file).size() != picture.size())
            continue;
        const RegularFile::Read read = RegularFile::read(file, largestFile);
        if (!read.ok())
            continue;
        const QImage other = QImage::fromData(read.bytes);
        if (!other.isNull()
            && other.convertToFormat(QImage::Format_ARGB32) == picture.convertToFormat(QImage::Format_ARGB32))
            return true;
    }
    return false;
}

} // namespace

Recovery recover(const QString &from, const QString &recoveredFolder, const QStringList &alsoRecovered)
{
    Recovery recovery;
    if (from.isEmpty())
        return recovery;
    const QDir pending(from);
    for (const QFileInfo &part : pending.entryInfoList({ QLatin1Char('*') + partSuffix }, QDir::Files | QDir::Hidden))
        QFile::remove(part.filePath());
    const QFileInfoList kept = pending.entryInfoList({ QLatin1Char('*') + suffix }, QDir::Files, QDir::Time);
    for (const QFileInfo &info : kept) {
        const RegularFile::Read read = RegularFile::read(info.filePath(), largestFile);
        if (!read.ok()) {
            recovery.error = read.error;
            continue;
        }
        const QImage picture = deserialize(read.bytes);
        const std::optional<QByteArray> png
            = picture.isNull() ? std::nullopt : ImageEncoder::data(picture, ImageFormat::png, 1);
        if (!png) {
            SystemLog::warning(
                QStringLiteral("Lumatrope removed an unreadable unsaved capture %1").arg(info.filePath()));
            QFile::remove(info.filePath());
            continue;
        }
        if (heldIn(picture, pictureFiles(alsoRecovered))) {
            QFile::remove(info.filePath());
            continue;
        }
        const AtomicFile::Result made = AtomicFile::createFolder(recoveredFolder);
        if (!made.ok) {
            recovery.error = made.error;
            break;
        }
        const QString target = FreeFileName::in(recoveredFolder,
            CaptureFileName::dated(info.lastModified(), std::nullopt, QTimeZone::systemTimeZone())
                .fileName(QStringLiteral("png")));
        const AtomicFile::Result written = AtomicFile::write(target, *png);
        if (!written.ok) {
            recovery.error = written.error;
            continue;
        }
        QFile::remove(info.filePath());
        recovery.recovered.append(target);
    }
    return recovery;
}

} // namespace SafekeptCaptures
