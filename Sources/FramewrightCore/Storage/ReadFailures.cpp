#include "FramewrightCore/Storage/ReadFailures.h"

bool ReadFailures::failedBefore(const QString &path) const
{
    RegularFile::Stamp failed;
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_failed.constFind(path);
        if (found == m_failed.cend())
            return false;
        failed = *found;
    }
    return RegularFile::stamp(path) == failed;
}

void ReadFailures::remember(const QString &path, const RegularFile::Stamp &before)
{
    const std::lock_guard lock(m_lock);
    m_failed.insert(path, before);
}

void ReadFailures::forget(const QString &path)
{
    const std::lock_guard lock(m_lock);
    m_failed.remove(path);
}
