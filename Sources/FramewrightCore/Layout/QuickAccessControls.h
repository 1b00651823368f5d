#pragma once

#include "FramewrightCore/Settings/CaptureOptions.h"

// The measures of one quick-access card and of its round corner buttons, in points, for a card size.
struct QuickAccessControls
{
    explicit QuickAccessControls(QuickAccessSize size);

    double corner; // side of the round corner buttons
    double symbol; // their symbol size
    double inset; // of the corner buttons from the card's edges
    double pillHeight; // the centred row of pills
    double pillFont;
    double pillPadding;
    double dividerHeight;
    double spacing;
    double captionFont;
    double captionHeight;
    double cardWidth;
    double cardHeight;

    double searchHeight() const { return corner + 2; }
    double searchFont() const { return corner < 22 ? 11 : 12; }
    // The width along the bottom edge between the two bottom corner buttons and their spacing.
    double bottomRoom() const { return cardWidth - 2 * (inset + corner + spacing); }
    bool showsCaption() const { return bottomRoom() >= 120; }

    friend bool operator==(const QuickAccessControls &, const QuickAccessControls &) = default;
};
