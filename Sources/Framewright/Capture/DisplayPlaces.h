#pragma once

#include <QRectF>

#include <optional>
#include <utility>

// Where the displays are and how dense, for a card that lands where its capture was taken.
class DisplayPlaces
{
public:
    virtual ~DisplayPlaces() = default;

    // The display's scale (device pixels per point), or nothing when it is not connected.
    virtual std::optional<qreal> scale(quint32 displayID) = 0;
    // The display's frame in global points (lower-left origin), or nothing.
    virtual std::optional<QRectF> frame(quint32 displayID) = 0;
    // The display under the pointer and its scale.
    virtual std::pair<quint32, qreal> pointerDisplay() = 0;
};
