#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The records of the captures last moved to the desktop's trash, in a file of their own beside the
// index ("trashed.json", written as the index is). A capture the user restores from the trash comes
// back to its revision folder; at the next start the library finds that folder without a record, and
// the record kept here gives the capture back as it was (its date, name, note and text) instead of
// leaving a nameless file in "Recovered".
class TrashedRecords
{
public:
    explicit TrashedRecords(const QString &rootPath);

    // How many records are kept; the oldest go first.
    static constexpr int limit = 500;

    QString path() const { return m_path; }

    // Keeps the record, newest first. Answers why it could not be written, or nothing.
    std::optional<QString> remember(const LibraryItem &item) const;
    // The records kept; none when the file is missing or cannot be read.
    QList<LibraryItem> load() const;
    // Lets the records with these ids go. Answers why the file could not be written, or nothing.
    std::optional<QString> forget(const QSet<QUuid> &ids) const;

private:
    std::optional<QString> write(const QList<LibraryItem> &items) const;

    QString m_path;
};
