#pragma once

#include "FramewrightCore/Settings/RecordingOptions.h"

#include <QRectF>
#include <QSizeF>

#include <functional>

class QWidget;

// The record bar that the recording selection embeds under its area, as the overlay sees it: the
// recording controls build the bar and keep its model; the overlay tells it the chosen area and gives
// it the actions that act on the area.
class SelectionRecordBar
{
public:
    virtual ~SelectionRecordBar() = default;

    // A new bar widget for one screen's overlay: record with a format, resize the area to a size in
    // points around its centre, take the whole screen.
    virtual QWidget *makeBar(std::function<void(RecordingFormat)> record, std::function<void(QSizeF)> resize,
        std::function<void()> fillDisplay)
        = 0;

    virtual QSizeF areaSize() const = 0;
    virtual void setAreaSize(const QSizeF &size) = 0;
    // The chosen area in global points (origin at the lower-left corner of the primary display, y upward).
    virtual void areaChanged(const QRectF &globalArea) = 0;
    // The overlay has gone from the screen: what the bar shows over the area goes with it now, in the
    // moment the screen is given to settle before the area is recorded.
    virtual void overlayClosed() { }
};
