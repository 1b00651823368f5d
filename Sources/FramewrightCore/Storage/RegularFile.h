#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>

// Reading a file that a user, or another file, named. Such a path may lead anywhere: to a pipe whose
// open or read never returns, to a device without end, to something far too large to hold. Only a
// regular file of bounded size is accepted, and it is opened without blocking, so that nothing named
// can hang or exhaust the program. Every reader of such a file goes through here: the ones that read
// bytes themselves read from the open handle, the ones that can only be given a path (FFmpeg, libheif)
// are given it after the check.
namespace RegularFile {

constexpr qint64 preferencesLimit = qint64(16) << 20; // a settings file
constexpr qint64 indexLimit = qint64(1) << 30; // the library index
constexpr qint64 mediaLimit = qint64(64) << 30; // a picture or movie handed to the program

// Whether a link in the path's last place is followed. A file of the library is never a link, so it
// is opened with links refused; a file the user picked may be one.
enum class Links { follow, refuse };

struct Read
{
    QByteArray bytes;
    QString error; // empty when the bytes were read
    bool missing = false; // nothing at the path (error says so too)

    bool ok() const { return error.isEmpty(); }
};

// One state of what a path names, as stat() sees it (links followed): another file, or the same file
// changed, differs in at least one of these. Taken without opening, so it never waits on a pipe.
struct Stamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};
Stamp stamp(const QString &path);
// The stamp of what stat() answered for a path.
Stamp stampOf(const struct stat &info);

// An open regular file of at most the limit, or why there is none. Closes its descriptor when it
// goes; move-only.
class Handle
{
public:
    Handle() = default;
    Handle(Handle &&other) noexcept;
    Handle &operator=(Handle &&other) noexcept;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle();

    bool ok() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    qint64 size() const { return m_size; }
    const QString &error() const { return m_error; }
    bool missing() const { return m_missing; }

private:
    friend Handle open(const QString &path, qint64 maxBytes, Links links);
    int m_fd = -1;
    qint64 m_size = 0;
    QString m_error;
    bool m_missing = false;
};

// Opens the path for reading when it is a regular file of at most maxBytes.
Handle open(const QString &path, qint64 maxBytes, Links links = Links::follow);

// Why the path cannot be read as a regular file of at most maxBytes; nothing when it can.
std::optional<QString> refusal(const QString &path, qint64 maxBytes, Links links = Links::follow);

// The whole file, when it is a regular file of at most maxBytes.
Read read(const QString &path, qint64 maxBytes, Links links = Links::follow);

} // namespace RegularFile
