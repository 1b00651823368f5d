#pragma once

#include <QImage>
#include <QSizeF>

// Where the setup card's picture comes from.
class SetupPictureSource
{
public:
    virtual ~SetupPictureSource() = default;

    // The picture for a screen of that size in points and scale, in the dark appearance or not; null
    // when there is none. Runs on a worker thread.
    virtual QImage practicePicture(const QSizeF &screenSize, qreal scale, bool dark) = 0;
};
