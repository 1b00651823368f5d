#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// A capture the user has been told of (the shutter sounded) is on disk before anything slower runs:
// its pixels, as they came from the screen, are written as they are (a few milliseconds, where
// encoding a PNG takes far longer) into "Unsaved Captures/Pending" in the private temporary folder, and
// removed once the library or the unsaved folder holds the picture. What a killed program left there
// becomes a picture in the library's "Recovered" folder at the next start.
namespace SafekeptCaptures {

// The folder of kept pixels; empty when there is no private temporary folder.
QString folder();

// The picture in the file's form, and back: a null image for bytes that are not one whole picture.
QByteArray serialize(const QImage &image);
QImage deserialize(const QByteArray &bytes);

// Writes the picture under a fresh name; its path, or empty when it could not be written. Any thread.
QString keep(const QImage &image);
// Removes a kept picture; an empty path does nothing. Any thread.
void release(const QString &path);

struct Recovery
{
    QStringList recovered; // the pictures written into the folder
    QString error; // the last failure, empty when none
};
// Turns every kept picture in `from` into a PNG in `recoveredFolder`, named by the time it was kept,
// and removes it; a piece that is not a whole picture (its write was cut short) is removed. A picture
// that one of `alsoRecovered` (files, or folders of files, the library's own leftovers) already
// holds pixel for pixel is only removed: the program ended after the library had written its file.
Recovery recover(const QString &from, const QString &recoveredFolder, const QStringList &alsoRecovered = {});

} // namespace SafekeptCaptures
