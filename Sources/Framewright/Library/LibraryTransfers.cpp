#include "Framewright/Library/LibraryTransfers.h"

#include "Framewright/Library/EncodedImageMimeData.h"
#include "Framewright/Library/LibraryFileCopy.h"
#include "Framewright/Library/LibraryStoreQueue.h"

#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Paths/Paths.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

using LibraryFileCopy::copyReplacing;

LibraryTransfers::LibraryTransfers(LibraryStoreQueue &queue, std::function<QString()> transferFolder, QObject *parent)
    : QObject(parent), m_queue(queue), m_transferFolder(std::move(transferFolder))
{ }

QString LibraryTransfers::transferFolder() const
{
    if (m_transferFolder)
        return m_transferFolder();
    return Paths::temporaryFolder(QStringLiteral("Lumatrope Transfers"));
}

std::optional<LibraryTransfers::FileStamp> LibraryTransfers::stampOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp { quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

void LibraryTransfers::clearTransfers()
{
    {
        const std::lock_guard lock(m_madeLock);
        m_made.clear();
    }
    const QString folder = transferFolder();
    if (folder.isEmpty())
        return;
    const QDir transfers(folder);
    for (const QString &entry : transfers.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QFileInfo info(transfers.filePath(entry));
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

LibraryResult<QString> LibraryTransfers::namedFileForTransfer(const LibraryItem &item)
{
    const LibraryItem stored = m_queue.current(item).value_or(item);
    const QString source = m_queue.store().filePath(stored);
    const auto failure
        = [](const QString &message) { return LibraryResult<QString>(LibraryStoreError::fileSystem(message)); };
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return failure(m_queue.unavailableFile(stored));
    const QString wanted = m_queue.name(stored, stored.createdAt).fileName(QFileInfo(source).suffix());
    if (QFileInfo(source).fileName() == wanted)
        return source;
    const QString root = transferFolder();
    if (root.isEmpty())
        return failure(QStringLiteral("There is no private temporary folder."));
    const QString folder = QDir(root).filePath(item.id.toString(QUuid::WithoutBraces).toUpper());
    const AtomicFile::Result made = AtomicFile::createFolder(folder);
    if (!made.ok)
        return failure(made.error);
    const QString target = QDir(folder).filePath(wanted);
    const std::optional<FileStamp> sourceBefore = stampOf(source);
    {
        // The copy is still what was made from this very file, and nobody has written into it since.
        const std::lock_guard lock(m_madeLock);
        const auto earlier = m_made.constFind(target);
        if (earlier != m_made.constEnd() && sourceBefore == earlier->source && stampOf(target) == earlier->copy)
            return target;
    }
    const AtomicFile::Result copied = copyReplacing(source, target);
    if (!copied.ok && !copied.replaced)
        return failure(copied.error);
    const std::optional<FileStamp> sourceAfter = stampOf(source);
    const std::optional<FileStamp> copy = stampOf(target);
    const std::lock_guard lock(m_madeLock);
    if (copied.ok && sourceBefore && sourceBefore == sourceAfter && copy)
        m_made.insert(target, MadeCopy { *sourceBefore, *copy });
    else
        m_made.remove(target);
    return target;
}

void LibraryTransfers::namedFilesForTransfer(
    const QList<LibraryItem> &items, std::function<void(const QList<LibraryResult<QString>> &)> done)
{
    // A copy across file systems may be a long movie: the files are made on the writer, after every
    // rename queued before, so that a drag starts without waiting on the disk.
    whenReady(m_queue.run([this, items] {
        QList<LibraryResult<QString>> files;
        for (const LibraryItem &item : items)
            files.append(namedFileForTransfer(item));
        return files;
    }),
        this, std::move(done));
}

void LibraryTransfers::copy(const LibraryItem &item)
{
    struct Copied
    {
        std::optional<QString> path;
        QImage picture;
    };
    // The named file may be a copy of a long movie, and a picture is decoded: both on the writer, after
    // every rename queued before, and only the clipboard is set here.
    const QFuture<Copied> preparing = m_queue.run([this, item] {
        const LibraryResult<QString> file = namedFileForTransfer(item);
        if (!file)
            return Copied {};
        return Copied { file.value(),
            item.kind == LibraryMediaKind::image ? MediaReader::readImage(file.value()) : QImage() };
    });
    whenReady(preparing, this, [this](const Copied &copied) {
        if (copied.path)
            copyFiles({ *copied.path }, copied.picture);
    });
}

void LibraryTransfers::copyItems(const QList<LibraryItem> &items)
{
    // The clipboard takes the files that could be made.
    namedFilesForTransfer(items, [this](const QList<LibraryResult<QString>> &files) {
        QStringList made;
        for (const LibraryResult<QString> &file : files) {
            if (file)
                made.append(file.value());
        }
        copyFiles(made);
    });
}

void LibraryTransfers::copyFiles(const QStringList &paths, const QImage &image)
{
    auto *data = new QMimeData;
    if (!image.isNull())
        data->setImageData(image);
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        urls.append(url);
        gnome += '\n' + url.toEncoded();
    }
    if (!urls.isEmpty()) {
        data->setUrls(urls);
        // File managers of GNOME lineage paste files only from their own type.
        data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

void LibraryTransfers::copyImage(const QImage &image, const QByteArray &png)
{
    if (!png.isEmpty()) {
        QGuiApplication::clipboard()->setMimeData(new EncodedImageMimeData(png));
        return;
    }
    auto *data = new QMimeData;
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
}
