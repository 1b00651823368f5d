#pragma once

#include "FramewrightCore/Storage/RegularFile.h"

#include <QHash>
#include <QString>

#include <mutex>

// The files that could not be read, each remembered with the state it was in when the read began, so
// that a file that failed is not read again until it changes (a new file at the path, new bytes, a
// new size). Without it a picture that never decodes is asked for again at every repaint, and a
// device or a huge file in the library is read without end. Any thread.
class ReadFailures
{
public:
    // Whether the path failed before and is unchanged since; looks at the file without opening it.
    bool failedBefore(const QString &path) const;
    // Remembers a failed read of the path, with the stamp taken before the read: a change during the
    // read makes the next request try again.
    void remember(const QString &path, const RegularFile::Stamp &before);
    void forget(const QString &path);

private:
    mutable std::mutex m_lock;
    QHash<QString, RegularFile::Stamp> m_failed;
};
