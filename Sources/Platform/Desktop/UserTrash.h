#pragma once

#include <QDateTime>
#include <QString>

// The user's own trash, laid out as freedesktop.org's desktops share it: $XDG_DATA_HOME/Trash with
// the trashed file in files/ and a note of where it came from in info/<name>.trashinfo (Path= and
// DeletionDate=), so that the desktop's file manager lists it and can put it back. Only a regular
// file is trashed, never a link or a folder: the caller has made sure it is one of ours, and a link
// in its place must not take whatever it points to.
namespace UserTrash {

// $XDG_DATA_HOME/Trash.
QString folder();

// Moves the file into the trash; whether it did, with the reason in `error` when it did not. A file
// on another file system than the trash is copied in and then removed.
bool moveToTrash(
    const QString &path, QString *error = nullptr, const QDateTime &deletedAt = QDateTime::currentDateTime());

// The .trashinfo text for a file at an absolute path deleted at the time (local time, no zone).
QByteArray trashInfo(const QString &absolutePath, const QDateTime &deletedAt);

} // namespace UserTrash
