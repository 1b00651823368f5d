#include "Framewright/StandIns/StandInJournal.h"

#include "Platform/Log/SystemLog.h"

void StandInJournal::record(const QString &entry)
{
    {
        QMutexLocker lock(&m_lock);
        m_entries.append(entry);
    }
    if (m_logToSystem)
        SystemLog::info(QStringLiteral("Not available yet: %1").arg(entry));
}

QStringList StandInJournal::entries() const
{
    QMutexLocker lock(&m_lock);
    return m_entries;
}

void StandInJournal::clear()
{
    QMutexLocker lock(&m_lock);
    m_entries.clear();
}
