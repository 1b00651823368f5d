#include "Framewright/Services/StandIns/StandInJournal.h"

#include "Platform/Log/SystemLog.h"

void StandInJournal::record(const QString &entry)
{
    m_entries.append(entry);
    if (m_logToSystem)
        SystemLog::info(QStringLiteral("Not available yet: %1").arg(entry));
}
