#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>

// An edited image that replaced a stored capture's file: the record after the change and its pixels.
struct LibraryImageChange
{
    LibraryItem item;
    QImage image;
};
