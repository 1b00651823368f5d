#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// Where a coach tip's callout stands beside the rectangle it points at, in the model's global space
// (points, origin at the lower-left of the primary display, y upwards).
//
// The callout is a card of a fixed width with a pointer on its top or bottom edge; its panel carries a
// clear margin round the card. It sits above the target when the screen has room there, else below,
// and keeps clear of the screen's sides; the pointer moves along the edge toward the target.
namespace CoachTipLayout {

constexpr double calloutWidth = 280;
constexpr double panelMargin = 12; // clear, on every side of the card
constexpr double pointerHeight = 7;
constexpr double pointerHalfWidth = 7;
constexpr double gap = 4; // between the pointer's tip and the target
constexpr double sideInset = 8; // least distance from the sides of the visible frame
constexpr double notchMin = 21; // the pointer's centre, from the card's left edge
constexpr double notchMax = 259;
constexpr double initialNotch = 140;

struct Screen
{
    QRectF frame;
    QRectF visibleFrame;
};

// The visible frame of the first screen that meets the target, else of the main screen; without
// any screen, the target itself.
QRectF bounds(const QRectF &target, const QList<Screen> &screens, const std::optional<QRectF> &mainVisibleFrame);

struct Placement
{
    double calloutX = 0; // the card's left edge
    bool pointsDown = true; // above the target, pointer on the bottom edge
    double notchX = initialNotch; // from the card's left edge to the pointer's centre
    QPointF panelOrigin; // the panel's lower-left corner

    friend bool operator==(const Placement &, const Placement &) = default;
};

// For a panel of the given height (card, pointer and both clear margins).
Placement place(const QRectF &target, const QRectF &bounds, double panelHeight);

} // namespace CoachTipLayout
