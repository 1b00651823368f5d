#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include "FramewrightCore/Library/TrashedRecords.h"

#include "FramewrightCore/Library/LibraryIndexCoding.h"
#include "FramewrightCore/Library/LibraryLock.h"
#include "FramewrightCore/Notes/CaptureNote.h"
#include "FramewrightCore/Storage/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTimeZone>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype nameLimit = 160;

QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// The extension of a path's last component, without the dot; empty for none (".hidden" has none).
QString pathExtension(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    return name.mid(dot + 1);
}

// A folder itself, not a link to one.
bool isRealFolder(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRevisionFolderName(const QString &name)
{
    return name.size() == 36 && !QUuid::fromString(name).isNull();
}

AtomicFile::Producer bytesOf(const QByteArray &bytes)
{
    return [&bytes](const AtomicFile::Sink &sink) { return sink(bytes); };
}

QList<LibraryItem>::iterator findRecord(QList<LibraryItem> &items, const QUuid &id)
{
    return std::find_if(items.begin(), items.end(), [&](const LibraryItem &item) { return item.id == id; });
}

std::atomic<LibraryChangeObserver *> changeObserver = nullptr;

} // namespace

void LibraryHistoryStore::setChangeObserver(LibraryChangeObserver *observer)
{
    changeObserver = observer;
}

LibraryHistoryStore::Changing::Changing(const LibraryHistoryStore &store, const char *operation, Hold hold)
    : m_operation(operation)
{
    if (LibraryChangeObserver *observer = changeObserver.load())
        observer->changeStarted(m_operation);
    if (hold == Hold::changes)
        m_writing = std::unique_lock(*store.m_writing);
}

LibraryHistoryStore::Changing::~Changing()
{
    if (m_writing.owns_lock())
        m_writing.unlock();
    if (LibraryChangeObserver *observer = changeObserver.load())
        observer->changeEnded(m_operation);
}

LibraryHistoryStore::LibraryHistoryStore(const QString &rootPath, std::shared_ptr<LibraryFileOperations> files)
    : m_rootPath(rootPath)
    , m_mediaPath(rootPath + QLatin1String("/LibraryMedia"))
    , m_indexPath(rootPath + QLatin1String("/history.json"))
    , m_files(files ? std::move(files) : std::make_shared<LibraryFileOperations>())
{ }

bool LibraryHistoryStore::isTrustedFileName(const QString &fileName)
{
    const qsizetype slash = fileName.indexOf(QLatin1Char('/'));
    if (slash < 0 || fileName.indexOf(QLatin1Char('/'), slash + 1) >= 0 || fileName.contains(QChar(0)))
        return false;
    const QStringView folder = QStringView(fileName).left(slash);
    const QStringView file = QStringView(fileName).mid(slash + 1);
    auto acceptable = [](QStringView part) { return !part.isEmpty() && part != u"." && part != u".."; };
    return acceptable(folder) && acceptable(file);
}

QString LibraryHistoryStore::filePath(const LibraryItem &item) const
{
    return locate(item).path;
}

LibraryFileLocation LibraryHistoryStore::locate(const LibraryItem &item) const
{
    LibraryFileLocation location;
    const auto damaged = [&](const QString &why) {
        location.state = LibraryFileLocation::State::damaged;
        location.path.clear();
        location.problem = QStringLiteral("This capture is damaged: %1. Lumatrope leaves it alone.").arg(why);
        return location;
    };
    if (!isTrustedFileName(item.fileName))
        return damaged(QStringLiteral("its file name “%1” leads outside the library").arg(item.fileName));
    location.path = m_mediaPath + QLatin1Char('/') + item.fileName;
    const QString folder = location.path.left(location.path.lastIndexOf(QLatin1Char('/')));
    // A link anywhere below the root could lead anywhere: each step must be a real folder, so that the
    // path cannot resolve outside the library.
    struct stat info = {};
    for (const QString &step : { m_mediaPath, folder }) {
        if (::lstat(QFile::encodeName(step).constData(), &info) != 0) {
            if (errno == ENOENT) {
                location.state = LibraryFileLocation::State::missing;
                return location;
            }
            return damaged(
                QStringLiteral("%1 cannot be looked at (%2)").arg(step, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (S_ISLNK(info.st_mode))
            return damaged(QStringLiteral("its folder %1 is a link, not a folder of the library").arg(step));
        if (!S_ISDIR(info.st_mode))
            return damaged(QStringLiteral("%1 is not a folder").arg(step));
    }
    if (::lstat(QFile::encodeName(location.path).constData(), &info) != 0) {
        if (errno == ENOENT) {
            location.state = LibraryFileLocation::State::missing;
            return location;
        }
        return damaged(QStringLiteral("%1 cannot be looked at (%2)")
                           .arg(location.path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (S_ISLNK(info.st_mode))
        return damaged(QStringLiteral("its file %1 is a link, not a file of the library").arg(location.path));
    if (!S_ISREG(info.st_mode))
        return damaged(QStringLiteral("%1 is not a regular file").arg(location.path));
    location.state = LibraryFileLocation::State::present;
    return location;
}

LibraryResult<void> LibraryHistoryStore::prepare()
{
    const AtomicFile::Result created = m_files->createFolder(m_mediaPath);
    if (!created.ok)
        return LibraryStoreError::fileSystem(created.error);
    // A library made by an older version was readable by everyone; its folders close to others now,
    // which keeps the files they hold to the user whatever those files' own modes.
    for (const QString &folder : { m_rootPath, m_mediaPath }) {
        struct stat info = {};
        const QByteArray name = QFile::encodeName(folder);
        if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
            && (info.st_mode & 077) != 0)
            ::chmod(name.constData(), info.st_mode & 07700);
    }
    return {};
}

LibraryResult<QByteArray> LibraryHistoryStore::readIndexBytes() const
{
    // Something other than a file in the index's place (a pipe, a device) is refused, never waited on.
    RegularFile::Read read = RegularFile::read(m_indexPath, RegularFile::indexLimit);
    if (read.missing)
        return QByteArrayLiteral("[]");
    if (!read.ok())
        return LibraryStoreError::fileSystem(read.error);
    return std::move(read.bytes);
}

LibraryResult<LibraryIndexDocument> LibraryHistoryStore::readIndexDocument(QByteArray &bytes) const
{
    LibraryResult<QByteArray> read = readIndexBytes();
    if (!read)
        return read.error();
    bytes = std::move(read).value();
    return LibraryIndexDocument::parse(bytes);
}

LibraryResult<QList<LibraryItem>> LibraryHistoryStore::readIndex() const
{
    const LibraryResult<QByteArray> bytes = readIndexBytes();
    if (!bytes)
        return bytes.error();
    LibraryResult<QList<LibraryItem>> items = LibraryIndexCoding::decode(bytes.value());
    if (items)
        LibraryIndexCoding::sortNewestFirst(items.value());
    return items;
}

LibraryResult<LibraryHistoryStore::RecordInIndex> LibraryHistoryStore::readRecord(const QUuid &id) const
{
    LibraryResult<QList<LibraryItem>> items = readIndex();
    if (!items)
        return items.error();
    RecordInIndex found { std::move(items).value() };
    const auto record = findRecord(found.items, id);
    if (record != found.items.end())
        found.at = record - found.items.begin();
    return found;
}

template<typename T, typename Change>
LibraryResult<std::optional<T>> LibraryHistoryStore::changeRecord(const QUuid &id, Change &&change)
{
    LibraryResult<RecordInIndex> read = readRecord(id);
    if (!read)
        return read.error();
    RecordInIndex found = std::move(read).value();
    LibraryItem *record = found.record();
    if (!record)
        return std::optional<T>();
    return change(found, *record);
}

std::optional<LibraryHistoryStore::IndexStamp> LibraryHistoryStore::indexStamp() const
{
    struct stat info = {};
    if (::stat(QFile::encodeName(m_indexPath).constData(), &info) != 0) {
        if (errno == ENOENT)
            return IndexStamp();
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return RegularFile::stampOf(info);
}

LibraryResult<QList<LibraryItem>> LibraryHistoryStore::load() const
{
    return loadIndex(true);
}

LibraryResult<QList<LibraryItem>> LibraryHistoryStore::loadIndex(bool mayAnswerLast) const
{
    // A window asking while another thread writes would otherwise read the file itself, on its own
    // thread, between the write and the writer's read-back.
    if (mayAnswerLast && m_loaded->writing.load() > 0) {
        const std::lock_guard lock(m_loaded->lock);
        if (m_loaded->stamp)
            return withExpected(m_loaded->items);
    }
    // The count of writes is taken before the file is looked at: a write meanwhile makes the next
    // load read again, never keeps an older list.
    const quint64 writes = m_loaded->writes.load();
    const std::optional<IndexStamp> stamp = indexStamp();
    if (stamp) {
        const std::lock_guard lock(m_loaded->lock);
        if (m_loaded->stamp == stamp && m_loaded->writesBefore == writes)
            return withExpected(m_loaded->items);
    }
    LibraryResult<QList<LibraryItem>> items = readIndex();
    ++m_loaded->fileReads;
    // A file that could not be read is read again each time, until it is mended or removed.
    const std::lock_guard lock(m_loaded->lock);
    if (items && stamp) {
        m_loaded->stamp = stamp;
        m_loaded->writesBefore = writes;
        m_loaded->items = items.value();
    } else {
        m_loaded->stamp.reset();
    }
    if (!items)
        return items;
    return withExpected(std::move(items).value());
}

QList<LibraryItem> LibraryHistoryStore::withExpected(QList<LibraryItem> items) const
{
    if (m_loaded->expectedNotes.isEmpty() && m_loaded->expectedTexts.isEmpty())
        return items;
    for (LibraryItem &item : items) {
        const auto expected = m_loaded->expectedNotes.constFind(item.id);
        if (expected != m_loaded->expectedNotes.cend())
            item.note = expected->note;
        const auto text = m_loaded->expectedTexts.constFind(item.id);
        if (text != m_loaded->expectedTexts.cend() && text->update.fileName == item.fileName)
            item.ocrText = text->update.text;
    }
    return items;
}

QList<LibraryItem> LibraryHistoryStore::withExpectedChanges(QList<LibraryItem> items) const
{
    const std::lock_guard lock(m_loaded->lock);
    return withExpected(std::move(items));
}

quint64 LibraryHistoryStore::expectOCRTexts(const QHash<QUuid, LibraryOCRUpdate> &texts)
{
    const std::lock_guard lock(m_loaded->lock);
    const quint64 ticket = ++m_loaded->tickets;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        m_loaded->expectedTexts.insert(it.key(), { ticket, it.value() });
    return ticket;
}

quint64 LibraryHistoryStore::expectNote(const std::optional<QString> &note, const QUuid &id)
{
    const std::lock_guard lock(m_loaded->lock);
    const quint64 ticket = ++m_loaded->tickets;
    m_loaded->expectedNotes.insert(id, { ticket, CaptureNote::cleaned(note) });
    return ticket;
}

LibraryResult<void> LibraryHistoryStore::checkOneWriter() const
{
    if (LibraryLock::heldElsewhere(m_rootPath))
        return LibraryStoreError::fileSystem(
            QStringLiteral("Another Lumatrope uses the library in %1.").arg(m_rootPath));
    return {};
}

LibraryResult<void> LibraryHistoryStore::writeIndex(
    const std::function<std::optional<LibraryStoreError>(const AtomicFile::Sink &)> &encode)
{
    if (auto writer = checkOneWriter(); !writer)
        return writer;
    if (auto prepared = prepare(); !prepared)
        return prepared;
    std::optional<LibraryStoreError> encodingError;
    ++m_loaded->writing;
    const AtomicFile::Result written = m_files->writeFile(m_indexPath, [&](const AtomicFile::Sink &sink) {
        encodingError = encode(sink);
        return !encodingError;
    });
    ++m_loaded->writes;
    // The writer reads the new index back while it is at hand, so that the windows, which ask for the
    // records after every change, find them read already rather than reading the file themselves.
    if (written.ok || written.replaced)
        (void)loadIndex(false);
    --m_loaded->writing;
    if (!written.ok) {
        // Once the new index has replaced the old one it is the library, flushed or not: reporting
        // failure now would have the caller discard files that the index names.
        if (written.replaced) {
            qWarning().noquote() << "The library index was replaced but may not be on disk yet:" << written.error;
            return {};
        }
        if (encodingError && encodingError->kind == LibraryStoreError::Kind::encoding)
            return *encodingError;
        return LibraryStoreError::fileSystem(written.error);
    }
    return {};
}

LibraryResult<void> LibraryHistoryStore::save(QList<LibraryItem> items)
{
    const Changing changing(*this, "save");
    LibraryIndexCoding::sortNewestFirst(items);
    return writeIndex([&](const AtomicFile::Sink &sink) { return LibraryIndexCoding::encode(items, sink); });
}

LibraryResult<QString> LibraryHistoryStore::makeFileName(const CaptureFileName &name, const QString &extension)
{
    if (auto writer = checkOneWriter(); !writer)
        return writer.error();
    // The media folder may have gone since the store was prepared.
    if (auto prepared = prepare(); !prepared)
        return prepared.error();
    const QString folder = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const AtomicFile::Result created = m_files->makeFolder(m_mediaPath + QLatin1Char('/') + folder);
    if (!created.ok)
        return LibraryStoreError::fileSystem(created.error);
    return folder + QLatin1Char('/') + name.fileName(extension);
}

LibraryResult<void> LibraryHistoryStore::storeNewFile(
    const QString &fileName, const std::function<AtomicFile::Result(const QString &)> &create)
{
    // The creation flushes the file and its entry in the revision folder; the revision folder's own
    // entry in the media folder is flushed here, before any index can name the file.
    const AtomicFile::Result created = create(m_mediaPath + QLatin1Char('/') + fileName);
    if (!created.ok)
        return LibraryStoreError::fileSystem(created.error);
    const AtomicFile::Result flushed = m_files->flushFolder(m_mediaPath);
    if (!flushed.ok)
        return LibraryStoreError::fileSystem(flushed.error);
    return {};
}

LibraryResult<void> LibraryHistoryStore::moveToNewRevision(const QString &newFileName, const QString &oldFileName,
    const std::function<AtomicFile::Result(const QString &path)> &create, QList<LibraryItem> items)
{
    if (auto stored = storeNewFile(newFileName, create); !stored) {
        discardNewRevision(newFileName);
        return stored.error();
    }
    if (auto saved = save(std::move(items)); !saved) {
        discardNewRevision(newFileName);
        return saved.error();
    }
    removeOldRevision(oldFileName);
    return {};
}

void LibraryHistoryStore::removeOldRevision(const QString &fileName) const
{
    if (!isTrustedFileName(fileName))
        return;
    const qsizetype slash = fileName.indexOf(QLatin1Char('/'));
    const QString folderName = fileName.left(slash);
    const QString folder = m_mediaPath + QLatin1Char('/') + folderName;
    // Only a real folder directly inside the media folder; a link could lead anywhere.
    if (!isRealFolder(folder))
        return;
    ::unlink(QFile::encodeName(m_mediaPath + QLatin1Char('/') + fileName).constData());
    // rmdir removes the folder only when nothing at all, hidden entries included, is left in it.
    if (isRevisionFolderName(folderName))
        ::rmdir(QFile::encodeName(folder).constData());
}

void LibraryHistoryStore::discardNewRevision(const QString &fileName) const
{
    // The folder is one this operation has just made under a fresh UUID: everything in it is ours.
    const QString folderName = fileName.left(fileName.indexOf(QLatin1Char('/')));
    if (!isRevisionFolderName(folderName))
        return;
    QDir(m_mediaPath + QLatin1Char('/') + folderName).removeRecursively();
}

QString LibraryHistoryStore::normalizedExtension(const QString &extension)
{
    const QString normalized = extension.trimmed().toLower();
    return normalized.isEmpty() ? QStringLiteral("dat") : normalized;
}

LibraryResult<LibraryMediaKind> LibraryHistoryStore::kindForMediaFile(const QString &path)
{
    const QString extension = pathExtension(path);
    const QString normalized = normalizedExtension(extension);
    if (normalized == u"gif")
        return LibraryMediaKind::gif;
    if (normalized == u"mov" || normalized == u"mp4" || normalized == u"m4v")
        return LibraryMediaKind::movie;
    return LibraryStoreError::unsupportedMediaExtension(extension);
}

LibraryResult<LibraryItem> LibraryHistoryStore::addImage(const QByteArray &pngData, qint64 pixelWidth,
    qint64 pixelHeight, std::optional<LibraryCaptureSource> source, const std::optional<CaptureApp> &app,
    const QDateTime &createdAt, const std::optional<CaptureFileName> &captureFileName)
{
    const Changing changing(*this, "addImage", Changing::Hold::nothing);
    if (auto ready = checkReadyForNewRecord(); !ready)
        return ready.error();
    const CaptureFileName name
        = captureFileName.value_or(CaptureFileName::dated(createdAt, std::nullopt, QTimeZone::systemTimeZone()));
    const LibraryResult<QString> fileName = makeFileName(name, QStringLiteral("png"));
    if (!fileName)
        return fileName.error();

    const LibraryItem item(QUuid::createUuid(), LibraryMediaKind::image, fileName.value(), createdAt, pixelWidth,
        pixelHeight, std::nullopt, std::nullopt, source, app, std::nullopt, name);
    return addItem(item, [&](const QString &path) { return m_files->createFile(path, bytesOf(pngData)); });
}

LibraryResult<void> LibraryHistoryStore::checkIndexDocument() const
{
    QByteArray bytes;
    const LibraryResult<LibraryIndexDocument> document = readIndexDocument(bytes);
    if (!document)
        return document.error();
    return {};
}

LibraryResult<void> LibraryHistoryStore::checkReadyForNewRecord()
{
    if (auto prepared = prepare(); !prepared)
        return prepared;
    // A library whose index cannot be taken is refused before anything is made.
    return checkIndexDocument();
}

LibraryResult<void> LibraryHistoryStore::appendRecord(const LibraryItem &item)
{
    const std::lock_guard writing(*m_writing);
    // Only the new record is needed as a value; the others are checked and written back as they are.
    QByteArray bytes;
    const LibraryResult<LibraryIndexDocument> document = readIndexDocument(bytes);
    if (!document)
        return document.error();
    return writeIndex([&](const AtomicFile::Sink &sink) { return document->write({ item }, sink); });
}

LibraryResult<LibraryItem> LibraryHistoryStore::addItem(
    const LibraryItem &item, const std::function<AtomicFile::Result(const QString &path)> &create)
{
    // The new file goes to disk, flushed, before the changes are held up: it lies in a revision folder
    // made for it alone, which no other change looks at, and writing it (megabytes of a picture or a
    // movie) must not keep a note or a rename from the index that long.
    if (auto stored = storeNewFile(item.fileName, create); !stored) {
        discardNewRevision(item.fileName);
        return stored.error();
    }
    if (auto appended = appendRecord(item); !appended) {
        discardNewRevision(item.fileName);
        return appended.error();
    }
    return item;
}

LibraryResult<LibraryItem> LibraryHistoryStore::addMediaFile(const QString &sourcePath,
    std::optional<LibraryMediaKind> kind, std::optional<LibraryCaptureSource> source,
    const std::optional<CaptureApp> &app, const QDateTime &createdAt,
    const std::optional<CaptureFileName> &captureFileName)
{
    return storeMediaFile(sourcePath, kind, source, app, createdAt, captureFileName, false);
}

LibraryResult<LibraryItem> LibraryHistoryStore::moveMediaFile(const QString &sourcePath,
    std::optional<LibraryCaptureSource> source, const std::optional<CaptureApp> &app, const QDateTime &createdAt)
{
    return storeMediaFile(sourcePath, std::nullopt, source, app, createdAt, std::nullopt, true);
}

LibraryResult<LibraryItem> LibraryHistoryStore::storeMediaFile(const QString &sourcePath,
    std::optional<LibraryMediaKind> kind, std::optional<LibraryCaptureSource> source,
    const std::optional<CaptureApp> &app, const QDateTime &createdAt,
    const std::optional<CaptureFileName> &captureFileName, bool move)
{
    const Changing changing(*this, move ? "moveMediaFile" : "addMediaFile", Changing::Hold::nothing);
    if (auto ready = checkReadyForNewRecord(); !ready)
        return ready.error();
    if (!kind) {
        const LibraryResult<LibraryMediaKind> found = kindForMediaFile(sourcePath);
        if (!found)
            return found.error();
        kind = found.value();
    }
    const QString extension = normalizedExtension(pathExtension(sourcePath));
    const CaptureFileName name
        = captureFileName.value_or(CaptureFileName::dated(createdAt, std::nullopt, QTimeZone::systemTimeZone()));
    const LibraryResult<QString> fileName = makeFileName(name, extension);
    if (!fileName)
        return fileName.error();

    const LibraryItem item(QUuid::createUuid(), *kind, fileName.value(), createdAt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, source, app, std::nullopt, name);
    if (!move)
        return addItem(item, [&](const QString &path) { return m_files->createCopy(sourcePath, path); });

    // A long recording is renamed into its revision folder rather than copied; across file systems it
    // is copied, and the source goes only once the index names the copy. As for any new record, the
    // file step is done before the index is held.
    const QString target = m_mediaPath + QLatin1Char('/') + item.fileName;
    bool moved = false;
    const auto create = [&](const QString &path) {
        const AtomicFile::Result result = m_files->moveFile(sourcePath, path);
        moved = result.ok || result.replaced;
        return moved ? result : m_files->createCopy(sourcePath, path);
    };
    // What failed gives the file back where it was found before its revision goes; a file that cannot
    // be given back stays in its revision, which the next start keeps among the recovered captures.
    const auto undo = [&](const LibraryStoreError &error) -> LibraryResult<LibraryItem> {
        if (moved && ::rename(QFile::encodeName(target).constData(), QFile::encodeName(sourcePath).constData()) != 0) {
            qWarning().noquote() << systemError(QStringLiteral("Could not give back"), target);
            return error;
        }
        discardNewRevision(item.fileName);
        return error;
    };
    if (auto stored = storeNewFile(item.fileName, create); !stored)
        return undo(stored.error());
    if (auto appended = appendRecord(item); !appended)
        return undo(appended.error());
    if (!moved)
        ::unlink(QFile::encodeName(sourcePath).constData());
    return item;
}

LibraryResult<int> LibraryHistoryStore::updateOCRTexts(const QHash<QUuid, LibraryOCRUpdate> &texts, quint64 expected)
{
    const Changing changing(*this, "updateOCRTexts");
    const auto settled = qScopeGuard([&] {
        if (expected == 0)
            return;
        const std::lock_guard lock(m_loaded->lock);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const auto entry = m_loaded->expectedTexts.constFind(it.key());
            if (entry != m_loaded->expectedTexts.cend() && entry->ticket == expected)
                m_loaded->expectedTexts.erase(entry);
        }
    });
    LibraryResult<QList<LibraryItem>> items = readIndex();
    if (!items)
        return items.error();
    int changed = 0;
    for (LibraryItem &item : items.value()) {
        const auto entry = texts.constFind(item.id);
        if (entry == texts.cend() || entry->fileName != item.fileName)
            continue;
        item.ocrText = entry->text;
        ++changed;
    }
    if (changed > 0) {
        if (auto saved = save(std::move(items).value()); !saved)
            return saved.error();
    }
    return changed;
}

LibraryResult<bool> LibraryHistoryStore::updateOCRText(
    const QString &text, const QUuid &id, const QString &matchingFileName)
{
    const std::lock_guard writing(*m_writing);
    const LibraryResult<int> changed = updateOCRTexts({ { id, LibraryOCRUpdate { matchingFileName, text } } });
    if (!changed)
        return changed.error();
    return changed.value() == 1;
}

LibraryResult<std::optional<LibraryItem>> LibraryHistoryStore::updateNote(
    const std::optional<QString> &note, const QUuid &id, quint64 expected)
{
    const Changing changing(*this, "updateNote");
    // Once the index is written (or will not be), the note need not be answered ahead: a load from
    // now reads the index itself. A later expectation of the record stays until its own change ends.
    const auto settled = qScopeGuard([&] {
        if (expected == 0)
            return;
        const std::lock_guard lock(m_loaded->lock);
        const auto entry = m_loaded->expectedNotes.constFind(id);
        if (entry != m_loaded->expectedNotes.cend() && entry->ticket == expected)
            m_loaded->expectedNotes.erase(entry);
    });
    return changeRecord<LibraryItem>(
        id, [&](RecordInIndex &found, LibraryItem &record) -> LibraryResult<std::optional<LibraryItem>> {
            const std::optional<QString> cleaned = CaptureNote::cleaned(note);
            if (cleaned == record.note)
                return std::optional<LibraryItem>(record);
            record.note = cleaned;
            const LibraryItem changed = record;
            if (auto saved = save(std::move(found.items)); !saved)
                return saved.error();
            return std::optional<LibraryItem>(changed);
        });
}

LibraryResult<std::optional<LibraryItem>> LibraryHistoryStore::replaceImage(const QUuid &id, const QByteArray &pngData,
    qint64 pixelWidth, qint64 pixelHeight, const std::optional<QString> &ocrText)
{
    const Changing changing(*this, "replaceImage");
    return changeRecord<LibraryItem>(
        id, [&](RecordInIndex &found, LibraryItem &record) -> LibraryResult<std::optional<LibraryItem>> {
            // A movie or GIF keeps its own file: a picture written over it would lose the recording for
            // good while its record still said movie.
            if (record.kind != LibraryMediaKind::image)
                return LibraryStoreError::notAnImage(
                    QStringLiteral("Not an image record: %1").arg(LibraryMediaKinds::rawValue(record.kind)));
            const QString oldFileName = record.fileName;

            CaptureFileName name;
            if (!record.captureFileName)
                name = CaptureFileName::dated(record.createdAt, std::nullopt, QTimeZone::systemTimeZone());
            else
                name = record.captureFileName->withoutAutomaticTitle();
            const LibraryResult<QString> fileName = makeFileName(name, QStringLiteral("png"));
            if (!fileName)
                return fileName.error();

            record.captureFileName = name;
            record.fileName = fileName.value();
            record.pixelWidth = pixelWidth;
            record.pixelHeight = pixelHeight;
            record.ocrText = ocrText;
            const LibraryItem changed = record;

            const auto create = [&](const QString &path) { return m_files->createFile(path, bytesOf(pngData)); };
            if (auto moved = moveToNewRevision(changed.fileName, oldFileName, create, std::move(found.items)); !moved)
                return moved.error();
            return std::optional<LibraryItem>(changed);
        });
}

LibraryResult<std::optional<QString>> LibraryHistoryStore::removeItem(const QUuid &id)
{
    const Changing changing(*this, "removeItem");
    return changeRecord<QString>(
        id, [&](RecordInIndex &found, LibraryItem &record) -> LibraryResult<std::optional<QString>> {
            const LibraryItem removed = record;
            found.items.removeAt(found.at);
            if (auto saved = save(std::move(found.items)); !saved)
                return saved.error();
            // Only a way back: a record that could not be kept aside costs nothing but that.
            (void)TrashedRecords(m_rootPath).remember(removed);
            return std::optional<QString>(filePath(removed));
        });
}

LibraryResult<std::optional<LibraryItem>> LibraryHistoryStore::updateCaptureFileName(
    const CaptureFileName &name, const QUuid &id, const std::optional<QString> &matchingFileName)
{
    const Changing changing(*this, "updateCaptureFileName");
    return changeRecord<LibraryItem>(
        id, [&](RecordInIndex &found, LibraryItem &record) -> LibraryResult<std::optional<LibraryItem>> {
            const bool namedByUser
                = record.captureFileName && record.captureFileName->origin == CaptureFileName::Origin::manual;
            const bool applies = name.origin == CaptureFileName::Origin::manual
                || (!namedByUser && matchingFileName && *matchingFileName == record.fileName);
            if (!applies)
                return std::optional<LibraryItem>();
            const std::optional<QString> stem = CaptureFileName::cleanedStem(name.stem, nameLimit);
            if (!stem)
                return std::optional<LibraryItem>();

            const QString oldFileName = record.fileName;
            const QString oldPath = filePath(record);
            const CaptureFileName newName(*stem, name.origin);
            const LibraryResult<QString> fileName = makeFileName(newName, pathExtension(oldFileName));
            if (!fileName)
                return fileName.error();

            if (oldPath.isEmpty()) {
                discardNewRevision(fileName.value());
                return LibraryStoreError::fileSystem(QStringLiteral("The file of record %1 is not in the library: %2")
                                                         .arg(id.toString(QUuid::WithoutBraces), oldFileName));
            }
            record.fileName = fileName.value();
            record.captureFileName = newName;
            const LibraryItem changed = record;
            // The same file under a second name where the file system allows, else a copy.
            const auto create = [&](const QString &path) {
                const AtomicFile::Result linked = m_files->linkFile(oldPath, path);
                return linked.ok ? linked : m_files->createCopy(oldPath, path);
            };
            if (auto moved = moveToNewRevision(changed.fileName, oldFileName, create, std::move(found.items)); !moved)
                return moved.error();
            return std::optional<LibraryItem>(changed);
        });
}

LibraryLeftovers LibraryHistoryStore::sweepLeftovers()
{
    LibraryLeftovers leftovers;
    leftovers.recoveredFolder = m_rootPath + QLatin1String("/Recovered");
    // What another program is in the middle of writing is not a leftover.
    if (auto writer = checkOneWriter(); !writer) {
        leftovers.error = writer.error().message;
        return leftovers;
    }

    // The temporary files of an index write that never reached its rename: ".history.json.<id>.tmp".
    const QString indexName = QFileInfo(m_indexPath).fileName();
    const QStringList temporaries = QDir(m_rootPath)
                                        .entryList({ QLatin1Char('.') + indexName + QLatin1String(".*.tmp") },
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : temporaries) {
        struct stat info = {};
        const QByteArray path = QFile::encodeName(m_rootPath + QLatin1Char('/') + name);
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(path.constData()) == 0)
            ++leftovers.temporaryIndexFilesRemoved;
    }
    if (leftovers.temporaryIndexFilesRemoved > 0)
        AtomicFile::syncFolder(m_rootPath);

    // Read through the records kept in memory, which the program's first reads then find ready.
    const LibraryResult<QList<LibraryItem>> items = load();
    if (!items) {
        leftovers.error = items.error().message;
        return leftovers;
    }
    QSet<QString> named;
    for (const LibraryItem &item : items.value()) {
        if (isTrustedFileName(item.fileName))
            named.insert(item.fileName.left(item.fileName.indexOf(QLatin1Char('/'))).toUpper());
    }

    QStringList folders = QDir(m_mediaPath).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    folders.removeIf(
        [&named](const QString &name) { return !isRevisionFolderName(name) || named.contains(name.toUpper()); });
    // A capture restored from the desktop's trash is the user's capture again: the record kept when it
    // was trashed lists it as it was, once its file is back in its place.
    if (!folders.isEmpty()) {
        const TrashedRecords trashed(m_rootPath);
        QHash<QString, LibraryItem> byFolder;
        for (const LibraryItem &item : trashed.load()) {
            if (isTrustedFileName(item.fileName))
                byFolder.insert(item.fileName.left(item.fileName.indexOf(QLatin1Char('/'))).toUpper(), item);
        }
        QList<LibraryItem> back;
        for (const QString &name : std::as_const(folders)) {
            const auto found = byFolder.constFind(name.toUpper());
            if (found != byFolder.constEnd() && locate(*found).state == LibraryFileLocation::State::present)
                back.append(*found);
        }
        if (!back.isEmpty()) {
            QList<LibraryItem> listed = items.value();
            listed += back;
            if (save(std::move(listed))) {
                QSet<QUuid> ids;
                QSet<QString> returnedFolders;
                for (const LibraryItem &item : std::as_const(back)) {
                    ids.insert(item.id);
                    returnedFolders.insert(item.fileName.left(item.fileName.indexOf(QLatin1Char('/'))).toUpper());
                }
                (void)trashed.forget(ids);
                folders.removeIf(
                    [&returnedFolders](const QString &name) { return returnedFolders.contains(name.toUpper()); });
                leftovers.returned = back;
            }
        }
    }
    bool madeRecovered = false;
    for (const QString &name : std::as_const(folders)) {
        const QString folder = m_mediaPath + QLatin1Char('/') + name;
        if (!isRealFolder(folder))
            continue;
        if (::rmdir(QFile::encodeName(folder).constData()) == 0)
            continue; // it held nothing
        if (!madeRecovered) {
            const AtomicFile::Result created
                = AtomicFile::createFolder(leftovers.recoveredFolder, LibraryFileOperations::folderMode);
            if (!created.ok) {
                leftovers.error = created.error;
                break;
            }
            madeRecovered = true;
        }
        QString target = leftovers.recoveredFolder + QLatin1Char('/') + name;
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = leftovers.recoveredFolder + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(n);
        if (::rename(QFile::encodeName(folder).constData(), QFile::encodeName(target).constData()) == 0)
            leftovers.recovered.append(target);
        else
            leftovers.error = systemError(QStringLiteral("Could not move"), folder);
    }
    if (!leftovers.recovered.isEmpty()) {
        AtomicFile::syncFolder(leftovers.recoveredFolder);
        AtomicFile::syncFolder(m_mediaPath);
    }
    return leftovers;
}
