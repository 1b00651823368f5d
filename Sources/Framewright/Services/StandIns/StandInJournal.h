#pragma once

#include <QStringList>

// What reached the stand-ins of services that are not built yet, in order: "library.showHistory",
// "flows.captureArea capture snap=0" … Tests read it; the running program also logs each entry, so
// that a command with nothing behind it yet still leaves a trace.
class StandInJournal
{
public:
    explicit StandInJournal(bool logToSystem = false) : m_logToSystem(logToSystem) { }

    void record(const QString &entry);
    const QStringList &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    QStringList m_entries;
    bool m_logToSystem = false;
};
