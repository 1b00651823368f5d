#pragma once

namespace ObjectSnap {

// A pixel waiting on a flood's stack.
struct FloodPoint
{
    int x;
    int y;
};

} // namespace ObjectSnap
