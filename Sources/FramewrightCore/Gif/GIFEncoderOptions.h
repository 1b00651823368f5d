#pragma once

// How the GIF writer trades size for fidelity.
struct GIFEncoderOptions
{
    // The quality a GIF is written at when the caller's number means nothing (NaN).
    static constexpr double defaultQuality = 0.8;

    // Merge byte-identical consecutive frames, and write each later frame as the rectangle that
    // changed against what is already shown, with the unchanged pixels inside it transparent.
    bool optimise = true;
    // 0 to 1: sets the palette size and the tolerance under which a pixel counts as unchanged.
    double quality = defaultQuality;

    // The quality is clamped into 0...1; NaN counts as defaultQuality.
    GIFEncoderOptions(bool optimise, double quality);

    friend bool operator==(const GIFEncoderOptions &, const GIFEncoderOptions &) = default;
};
