#include "FramewrightCore/Library/TrashedRecords.h"

#include "FramewrightCore/Library/LibraryFileOperations.h"
#include "FramewrightCore/Library/LibraryIndexCoding.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightCore/Storage/RegularFile.h"

#include <QFile>

TrashedRecords::TrashedRecords(const QString &rootPath) : m_path(rootPath + QLatin1String("/trashed.json"))
{ }

std::optional<QString> TrashedRecords::remember(const LibraryItem &item) const
{
    QList<LibraryItem> items = load();
    items.removeIf([&item](const LibraryItem &kept) { return kept.id == item.id; });
    items.prepend(item);
    if (items.size() > limit)
        items.resize(limit);
    return write(items);
}

QList<LibraryItem> TrashedRecords::load() const
{
    const RegularFile::Read read = RegularFile::read(m_path, RegularFile::indexLimit, RegularFile::Links::refuse);
    if (!read.ok())
        return {};
    LibraryResult<QList<LibraryItem>> decoded = LibraryIndexCoding::decode(read.bytes);
    return decoded ? decoded.value() : QList<LibraryItem>();
}

std::optional<QString> TrashedRecords::forget(const QSet<QUuid> &ids) const
{
    QList<LibraryItem> items = load();
    if (items.removeIf([&ids](const LibraryItem &kept) { return ids.contains(kept.id); }) == 0)
        return std::nullopt;
    if (items.isEmpty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path))
            return QStringLiteral("Could not remove %1").arg(m_path);
        return std::nullopt;
    }
    return write(items);
}

std::optional<QString> TrashedRecords::write(const QList<LibraryItem> &items) const
{
    const AtomicFile::Result written = AtomicFile::write(
        m_path, [&items](const AtomicFile::Sink &sink) { return !LibraryIndexCoding::encode(items, sink).has_value(); },
        LibraryFileOperations::fileMode);
    if (!written.ok)
        return written.error;
    return std::nullopt;
}
