#pragma once

#include <QString>

// Unpacks a downloaded release (a tar archive, plain or compressed with gzip, xz or zstd) with
// libarchive. Even a signed archive is unpacked as if it were hostile: every member is checked before it
// is written, so that a mistake in the release tooling cannot write outside the new version's folder.
namespace ArchiveUnpacker {

struct Limits
{
    qint64 totalBytes = qint64(2) * 1024 * 1024 * 1024; // sum of the members' sizes
    int members = 200000;
};

// Unpacks `archivePath` into `destination`, an existing empty folder. Refused: absolute names, ".."
// components, links that lead out of the tree when followed through the tree's own links, hard links, devices, fifos
// and sockets, set-user-id and set-group-id bits, more than the limits allow; the tree must hold an executable
// bin/lumatrope. Answers an empty text on success, else what was wrong (the folder may then hold part of the tree).
QString unpack(const QString &archivePath, const QString &destination, const Limits &limits = {});

} // namespace ArchiveUnpacker
