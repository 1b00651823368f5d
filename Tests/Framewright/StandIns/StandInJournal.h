#pragma once

#include <QMutex>
#include <QStringList>

// What reached the stand-ins of services that are not built yet, in order: "library.showHistory",
// "flows.captureArea capture snap=0" … Tests read it; the running program also logs each entry, so
// that a command with nothing behind it yet still leaves a trace. Stand-ins that work on other
// threads (the grabber) record from there.
class StandInJournal
{
public:
    explicit StandInJournal(bool logToSystem = false) : m_logToSystem(logToSystem) { }

    void record(const QString &entry);
    QStringList entries() const;
    void clear();

private:
    mutable QMutex m_lock;
    QStringList m_entries;
    bool m_logToSystem = false;
};
