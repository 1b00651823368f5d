#pragma once

#include "Framewright/Design/DesktopNoticeSink.h"

#include <QList>

#include <functional>
#include <utility>

// The desktop's notification daemon as a test plays it: there or not, and holding what was posted
// with its way back, which the test runs to play a daemon that did not take the notice.
struct StandInNoticeSink : DesktopNoticeSink
{
    bool there = true;
    QList<Notice> posted;
    std::function<void()> notTaken;

    bool available() const override { return there; }
    void post(const Notice &notice, std::function<void()> refused) override
    {
        posted.append(notice);
        notTaken = std::move(refused);
    }
};
