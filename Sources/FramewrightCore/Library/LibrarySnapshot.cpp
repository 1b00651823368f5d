#include "FramewrightCore/Library/LibrarySnapshot.h"

LibrarySnapshot LibrarySnapshot::read(const LibraryHistoryStore &store, const LibrarySnapshot &earlier)
{
    LibrarySnapshot snapshot;
    snapshot.m_read = true;
    const LibraryResult<QList<LibraryItem>> loaded = store.load();
    if (!loaded) {
        snapshot.m_error = loaded.error();
        return snapshot;
    }
    snapshot.m_items = loaded.value();
    snapshot.m_at.reserve(snapshot.m_items.size());
    snapshot.m_locations.reserve(snapshot.m_items.size());
    for (qsizetype at = 0; at < snapshot.m_items.size(); ++at) {
        const LibraryItem &item = snapshot.m_items.at(at);
        snapshot.m_at.insert(item.id, at);
        const auto before = earlier.m_at.constFind(item.id);
        if (before != earlier.m_at.cend() && earlier.m_items.at(*before).fileName == item.fileName)
            snapshot.m_locations.append(earlier.m_locations.at(*before));
        else
            snapshot.m_locations.append(store.locate(item));
    }
    return snapshot;
}

LibraryResult<QList<LibraryItem>> LibrarySnapshot::records() const
{
    if (m_error)
        return *m_error;
    return m_items;
}

std::optional<LibraryItem> LibrarySnapshot::find(const QUuid &id) const
{
    const auto at = m_at.constFind(id);
    if (at == m_at.cend())
        return std::nullopt;
    return m_items.at(*at);
}

LibraryFileLocation LibrarySnapshot::location(const LibraryItem &item) const
{
    const auto at = m_at.constFind(item.id);
    if (at == m_at.cend())
        return { LibraryFileLocation::State::missing, {}, {} };
    return m_locations.at(*at);
}

QString LibrarySnapshot::filePath(const LibraryItem &item) const
{
    return location(item).path;
}
