#pragma once

#include <QObject>
#include <QRect>

// The count before a take, as the take uses it: shown over the area, it ends once, either because the
// count ran out or because the user cancelled it, and reports that through finished().
class RecordingCountdown : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Counts down over the area (Qt desktop coordinates).
    virtual void start(int seconds, const QRect &frame) = 0;
    // Ends the count at once, reporting whether it completed; later calls do nothing.
    virtual void finish(bool completed) = 0;

Q_SIGNALS:
    void finished(bool completed);
};
