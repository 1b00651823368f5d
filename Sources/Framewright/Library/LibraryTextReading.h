#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The text the library reads in a picture to name it by its content, within its own bound (a movie's
// or a GIF's comes from MediaTitleReading). GUI thread only.
class LibraryTitleReading
{
public:
    virtual ~LibraryTitleReading() = default;

    virtual QFuture<QStringList> titleLines(const QImage &image) = 0;
    // The program is ending: the reading stops, and what it still holds, or is asked later, is answered
    // with no lines while those who asked still stand.
    virtual void stopReading() { }
};

// The whole recognised text of a picture, in reading order. GUI thread only.
class LibraryTextRecognizing
{
public:
    virtual ~LibraryTextRecognizing() = default;

    virtual QFuture<QString> recognizeText(const QImage &image) = 0;
};

// The text of an image file, read away from the GUI thread; none when it cannot be read. GUI thread only.
class LibraryFileTextReading
{
public:
    virtual ~LibraryFileTextReading() = default;

    virtual QFuture<std::optional<QString>> readFile(const QString &path) = 0;
};
