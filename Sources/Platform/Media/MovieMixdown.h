#pragma once

#include <QString>

#include <optional>

// Rewrites a movie with several audio tracks so that it has one: the video packets are copied as they
// are, every audio track is decoded, placed by its timestamps, summed, clamped and encoded again as one
// AAC track. The new file is written beside the movie and renamed over it only when it is complete;
// any failure leaves the movie as it was and removes the new file.
namespace MovieMixdown {

struct Result
{
    bool mixed = false; // false: nothing to mix (fewer than two audio tracks, or no video), or a failure
    std::optional<QString> failure; // why the mix failed
};

// `channels` is the mixed track's channel count (1 or 2).
Result mixToOneTrack(const QString &moviePath, int channels);

} // namespace MovieMixdown
