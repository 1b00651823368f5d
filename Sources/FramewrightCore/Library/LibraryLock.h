#pragma once

#include <QString>

#include <memory>

// The one writer of a library. Two programs writing the same library would each read, change and
// write the whole index, and one's records would vanish under the other's. The program that holds
// this lock (an advisory flock on a file in the library folder, released by the system when the
// process ends, however it ends) is the only one that writes; the lock file also says how to reach
// that program, so that a later start can hand its work over instead.
class LibraryLock
{
public:
    static constexpr const char *fileName = ".lumatrope.lock";

    // Takes the lock of the library at rootPath (creating the folder) and records `contact` with
    // this process's id. Nothing, with *error set, when another process holds it or the file cannot
    // be opened.
    static std::unique_ptr<LibraryLock> acquire(const QString &rootPath, const QString &contact, QString *error);

    // What the holder of the library's lock recorded to be reached by; empty when nobody holds it.
    static QString holderContact(const QString &rootPath);

    // Whether a process other than this one holds the library's lock. A library nobody holds may
    // be written by anyone (tools, tests); one held elsewhere must not be.
    static bool heldElsewhere(const QString &rootPath);

    ~LibraryLock();
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

private:
    explicit LibraryLock(int fd) : m_fd(fd) { }
    int m_fd = -1;
};
