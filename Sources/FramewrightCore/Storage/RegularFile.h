#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a file that a user, or another file, named. Such a path may lead anywhere: to a pipe whose
// open or read never returns, to a device without end, to something far too large to hold. Only a
// regular file (after following links) of bounded size is accepted, and it is opened without
// blocking, so that nothing named can hang or exhaust the program.
namespace RegularFile {

constexpr qint64 preferencesLimit = qint64(16) << 20; // a settings file
constexpr qint64 indexLimit = qint64(1) << 30; // the library index
constexpr qint64 mediaLimit = qint64(64) << 30; // a picture or movie handed to the program

struct Read
{
    QByteArray bytes;
    QString error; // empty when the bytes were read
    bool missing = false; // nothing at the path (error says so too)

    bool ok() const { return error.isEmpty(); }
};

// Why the path cannot be read as a regular file of at most maxBytes; nothing when it can.
std::optional<QString> refusal(const QString &path, qint64 maxBytes);

// The whole file, when it is a regular file of at most maxBytes.
Read read(const QString &path, qint64 maxBytes);

} // namespace RegularFile
