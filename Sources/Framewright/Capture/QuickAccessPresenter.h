#pragma once

#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

// The card of one screenshot in the quick-access stack.
struct PresentedCard
{
    QImage image;
    std::optional<LibraryItem> item;
    QSizeF pointSize; // the capture's size in points
    std::optional<QString> status; // a line such as "Saved to Desktop"
};

// The card of one stored recording (a movie or a GIF) in the quick-access stack.
struct PresentedRecording
{
    LibraryItem item; // the stored recording
    QImage firstFrame; // what the card shows
    double duration = 0; // seconds, for the badge and the caption
    std::optional<QString> status; // a line such as "Saved to Desktop"
};

// How a card arrives: after the shutter flight, or sliding in.
enum class CardArrival { landed, slide };

// The quick-access stack and the shutter flight, as the screenshot delivery uses them.
class QuickAccessPresenter
{
public:
    virtual ~QuickAccessPresenter() = default;

    // Flies the image from where it was on screen (global points, lower-left origin) to where the front
    // card of that display's stack goes, then runs landed.
    virtual void playShutter(
        const QImage &image, const QRectF &fromGlobal, quint32 displayID, std::function<void()> landed)
        = 0;
    // Puts the card at the front of the stack on that display.
    virtual void show(const PresentedCard &card, quint32 displayID, CardArrival arrival, bool highlight) = 0;
    // Puts a recording's card at the front of the stack on that display; it slides in and glows.
    // Every presenter takes it as a recording: shown as a screenshot, its first frame would reach the
    // image editor, whose saves would replace the movie with a picture.
    virtual void showRecording(const PresentedRecording &card, quint32 displayID) = 0;
};
