#pragma once

#include "FramewrightSearch/Errors/SearchFailure.h"

#include <QString>

#include <atomic>
#include <optional>

// The check of a downloaded model file against its known size and SHA-256 digest.
namespace ModelIntegrity {

// Reads the file in 1 MiB chunks, so that a 1 GB file never sits in memory, and stops at the first
// chunk after `cancel` turns true. Nothing when the file matches; otherwise `integrity` (too short,
// too long, another digest: an upper-case expected digest never matches), the file system's error, or
// the cancel. Runs on the caller's thread, which should not be the GUI thread.
std::optional<SearchFailure> verify(
    const QString &path, qint64 bytes, const QString &sha256, const std::atomic_bool *cancel = nullptr);

} // namespace ModelIntegrity
