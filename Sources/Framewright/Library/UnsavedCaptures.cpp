/*
 * Holds captures as PNG files until the library accepts them, then moves them in. keep() writes a
 * file and raises a shared flag; bringBack() lowers the flag, walks the folder and hands each
 * readable picture to the store. With the flag down, bringBack() returns without touching the
 * disk. The flag starts raised, so files left by an earlier run are found by the first call.
 */
#include "Framewright/Library/UnsavedCaptures.h"

#include "FramewrightCore/Library/LibraryFileOperations.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Naming/CaptureFileName.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/FreeFileName.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Paths/Paths.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimeZone>

#include <atomic>

namespace UnsavedCaptures {

namespace {

// Whether the folder may hold pictures: at the start of the run, and after a keep. Only then is it
// looked at after a capture is stored.
std::atomic<bool> mayHoldPictures { true };

// 2 GiB. The cast comes before the shift because 2 << 30 does not fit a 32-bit int.
constexpr qint64 largestPicture = qint64(2) << 30;

} // namespace

QString folder()
{
    return Paths::dataHome() + QLatin1String("/com.quillmoor.framewright/Unsaved Captures");
}

std::optional<QString> keep(const QByteArray &png)
{
    const QString kept = folder();
    if (!QDir().mkpath(kept))
        return std::nullopt;
    // Done at each keep, so a folder that already existed with wider permissions is narrowed too.
    QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = FreeFileName::in(kept,
        CaptureFileName::dated(QDateTime::currentDateTime(), std::nullopt, QTimeZone::systemTimeZone())
            .fileName(QStringLiteral("png")));
    const AtomicFile::Result written = AtomicFile::write(
        path, [&png](const AtomicFile::Sink &sink) { return sink(png); }, LibraryFileOperations::fileMode);
    if (!written.ok)
        return std::nullopt;
    mayHoldPictures = true;
    return path;
}

Returned bringBack(LibraryHistoryStore &store)
{
    Returned returned;
    // Lowered before the folder is listed: a keep() that finishes during this pass raises it
    // again, so its picture is found by the next call at the latest.
    if (!mayHoldPictures.exchange(false))
        return returned;
    const QDir kept(folder());
    // Time alone puts the newest first; Reversed makes the oldest picture enter the library first.
    const QFileInfoList pictures
        = kept.entryInfoList({ QStringLiteral("*.png") }, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : pictures) {
        const RegularFile::Read read = RegularFile::read(info.filePath(), largestPicture, RegularFile::Links::refuse);
        // A file that fails here or in the size check stays in the folder without raising the
        // flag, so it is tried again after the next keep() or start.
        if (!read.ok()) {
            returned.errors.append(read.error);
            continue;
        }
        QBuffer buffer;
        buffer.setData(read.bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer, "png").size();
        if (!size.isValid()) {
            returned.errors.append(QStringLiteral("%1 is not a whole picture").arg(info.filePath()));
            continue;
        }
        // Named and dated as when it was taken: the file's name is its dated name.
        const LibraryResult<LibraryItem> added = store.addImage(read.bytes, size.width(), size.height(), std::nullopt,
            std::nullopt, info.lastModified(), CaptureFileName(info.completeBaseName(), CaptureFileName::Origin::date));
        if (!added) {
            returned.errors.append(added.error().message);
            // The library cannot take them yet: the next stored capture tries again.
            mayHoldPictures = true;
            break;
        }
        QFile::remove(info.filePath());
        ++returned.added;
    }
    return returned;
}

} // namespace UnsavedCaptures
