#pragma once

#include <QString>

// The modal question a take asks before it throws a recording away.
class TakeQuestion
{
public:
    virtual ~TakeQuestion() = default;

    // True when the first (confirming) answer was chosen.
    virtual bool ask(
        const QString &message, const QString &informativeText, const QString &confirm, const QString &cancel)
        = 0;
};
