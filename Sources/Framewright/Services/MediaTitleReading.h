#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

// The lines of text a movie or GIF shows, read to name the file by its content: the library, a take
// nobody took and a delivered recording all ask this one question. Each answer comes within the
// recogniser's bound. Asked on the GUI thread.
class MediaTitleReading
{
public:
    virtual ~MediaTitleReading() = default;

    virtual QFuture<QStringList> mediaTitleLines(const QString &path) const = 0;
};
