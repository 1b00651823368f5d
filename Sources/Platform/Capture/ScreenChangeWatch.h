#pragma once

#include <QRect>

// Tells a recorder whether a grab of an area can be skipped because nothing there has changed.
class ScreenChangeWatch
{
public:
    virtual ~ScreenChangeWatch() = default;

    // Whether what `area` shows (root pixels; the pointer too when `withCursor`) may differ from what it
    // showed at the previous call. The first call always answers true; an unsure answer is true.
    virtual bool changedSince(const QRect &area, bool withCursor) = 0;
};
