#pragma once

#include <QPoint>

// What notices ask of the desktop: where the pointer is (the notice goes on its screen and stays
// while it rests on it) and whether motion is reduced.
class NoticeDesktop
{
public:
    virtual ~NoticeDesktop() = default;

    virtual QPoint pointerLocation() = 0;
    virtual bool reduceMotion() = 0;
};
