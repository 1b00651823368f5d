#pragma once

#include "FramewrightPixels/ObjectSnap/ObjectSnap.h"
#include "FramewrightPixels/ObjectSnap/TextLines.h"

#include <initializer_list>
#include <optional>
#include <span>

namespace ObjectSnap {

class EdgeMasks;
class Fill;

// One object search at one pointer pixel, over work buffers it borrows clean and returns clean.
class ObjectSearch
{
public:
    // masks: the local-test masks of the still, or nothing to test pixel by pixel.
    ObjectSearch(const PixelGrid &grid, Fill &fill, const EdgeMasks *masks, const SearchLimits &limits, int x, int y);
    ~ObjectSearch();
    ObjectSearch(const ObjectSearch &) = delete;
    ObjectSearch &operator=(const ObjectSearch &) = delete;

    std::optional<PixelRect> run(std::span<const int> levels);

private:
    enum class SurfaceKind { solid, gradient, page };
    struct Surface
    {
        SurfaceKind kind;
        PixelRect box; // solid and gradient
        qint64 pixels = 0; // solid
    };
    // A candidate object: its bounds with the rim, the bounds of its flood, the level that found it
    // and the pixel count of its flood.
    struct Piece
    {
        PixelRect rimBox;
        PixelRect box;
        int tolerance;
        qint64 pixels;
    };

    // A flood from the seed that stopped after limit pixels (exceeded) or ran out.
    struct Flood
    {
        bool exceeded = false;
        PixelRect box;
        qint64 pixels = 0;
        qint64 edgeRejections = 0;
        qint64 driftRejections = 0;
    };

    Surface surface(int seedX, int seedY, int tolerance);
    template<typename LocalTest>
    Flood depthFirst(int seedX, int seedY, int tolerance, qint64 limit, const LocalTest &passes);
    template<typename LocalTest> void markPage(int seedX, int seedY, int tolerance, const LocalTest &passes);
    static SurfaceKind kindOf(qint64 edgeRejections, qint64 driftRejections);
    // Whether neighbour (x + dx, y + dy) of pixel (x, y) continues the colour run it is reached along.
    bool continuesRun(int x, int y, int dx, int dy, int tolerance) const;
    PixelRect withRim(const PixelRect &bounds, int tolerance) const;
    bool isSmall(const PixelRect &rimBox) const;
    std::optional<PixelRect> texturedArea(std::initializer_list<PixelRect> rects);
    std::optional<PixelRect> take(const Piece &piece, const PixelRect &lastBounds);
    const std::optional<TextLine> &heading();
    std::optional<PixelRect> headingBox();
    static bool prefers(const TextLine &heading, const Piece &piece);

    const PixelGrid &m_grid;
    Fill &m_fill;
    const EdgeMasks *m_masks;
    TextLines m_text;
    const qint64 m_minimumSide;
    const qint64 m_maximumPixels;
    const qint64 m_rim;
    const int m_x;
    const int m_y;
    bool m_headingAsked = false;
    std::optional<TextLine> m_heading;
};

} // namespace ObjectSnap
