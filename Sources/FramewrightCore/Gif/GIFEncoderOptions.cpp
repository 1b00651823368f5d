/*
 * Builds the options, replacing NaN before the clamp, since std::clamp would let NaN through.
 */
#include "FramewrightCore/Gif/GIFEncoderOptions.h"

#include <algorithm>
#include <cmath>

GIFEncoderOptions::GIFEncoderOptions(bool optimiseFrames, double wantedQuality)
    : optimise(optimiseFrames)
    , quality(std::clamp(std::isnan(wantedQuality) ? defaultQuality : wantedQuality, 0.0, 1.0))
{ }
