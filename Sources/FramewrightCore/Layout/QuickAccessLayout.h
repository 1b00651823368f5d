#pragma once

#include "FramewrightCore/Layout/QuickAccessControls.h"
#include "FramewrightCore/Settings/CaptureOptions.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// The measures of the quick-access stack for one card size, in points.
struct QuickAccessLayout
{
    // The corner radius of a card, shared by the stack, the card, the shutter flight and the preview.
    static constexpr double radius = 15;

    explicit QuickAccessLayout(QuickAccessSize size = QuickAccessSize::medium);

    double width;
    double height; // width ÷ 1.4, rounded
    QuickAccessControls controls;
    double sideInset = 40; // from the side edge of the visible frame
    double bottomInset = 100; // of the front card's bottom edge above the full frame's bottom
    double dockClearance = 24; // least height above the visible frame's bottom (above a panel or dock)
    double peek = 10; // how far each card behind shows while the stack is not fanned out
    int maxCards = 3;
    double margin = 32; // room around the cards inside the stack's panel
    double fanGap = 10;
    double hoverSlop = 8;

    // The bottom-left corner of the front card in the model's global space (points, y upwards), from
    // the screen's visible and full frames in that space.
    QPointF cardOrigin(const QRectF &visibleFrame, const QRectF &fullFrame, QuickAccessEdge edge) const;

    // Distance of each card's top edge from the top of the stack's panel, front card first.
    QList<double> tops(int cardCount, bool fanned) const;
    // The scale of the card at the index (0 = front) about the middle of its top edge: each card
    // behind the front one is 6 % smaller while the stack is stacked; all are whole when fanned.
    static double scale(int index, bool fanned);
    // How much of the card at the index shows below its top edge once scaled: the peek above the
    // front card plus the corner radius the front card's rounded top leaves open; nothing for the
    // front card or a fanned stack, which are not cut.
    std::optional<double> peekStrip(int index, bool fanned) const;

    friend bool operator==(const QuickAccessLayout &, const QuickAccessLayout &) = default;
};
