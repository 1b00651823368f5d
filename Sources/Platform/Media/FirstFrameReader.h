#pragma once

#include <QImage>
#include <QString>

// The first picture of a movie or an animated image; tests replace it.
class FirstFrameReader
{
public:
    virtual ~FirstFrameReader() = default;
    // The frame shown at time zero, turned as the file says it should be shown and scaled down to fit
    // `maxPixelSize` on its longer side; null when the file cannot be read.
    virtual QImage firstFrame(const QString &path, int maxPixelSize) = 0;
};
