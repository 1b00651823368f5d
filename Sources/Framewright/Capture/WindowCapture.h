#pragma once

#include <QImage>

#include <optional>

// A picture of one window, with the display that holds the window's centre and its pixels per point.
struct WindowCapture
{
    QImage image;
    std::optional<quint32> displayID;
    double scale = 1.0; // at least 1
};
