#pragma once

#include <QRect>
#include <QString>

class QObject;

// Where a take's question stands: beside the take's controls (the object TakeScreen::showControls
// made, none when there are none) and out of the recorded area, in Qt desktop coordinates.
struct TakeQuestionPlace
{
    QRect area;
    QObject *controls = nullptr;
};

// The modal question a take asks before it throws a recording away.
class TakeQuestion
{
public:
    virtual ~TakeQuestion() = default;

    // True when the first (confirming) answer was chosen.
    virtual bool ask(const QString &message, const QString &informativeText, const QString &confirm,
        const QString &cancel, const TakeQuestionPlace &place)
        = 0;
};
