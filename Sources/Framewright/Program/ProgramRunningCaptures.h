#pragma once

#include "Framewright/Capture/RunningCaptures.h"

#include <QObject>
#include <QPointer>

class RecordingTake;
class ScrollingCapture;

// The capture bar's view of the recording take and the scrolling capture: either one running keeps the
// bar from starting another capture. Both are handed to the application delegate after the bar is
// made, so they are followed by pointers that notice them gone.
class ProgramRunningCaptures : public QObject, public RunningCaptures
{
    Q_OBJECT

public:
    ProgramRunningCaptures(RecordingTake *take, ScrollingCapture *scrolling, QObject *parent = nullptr);

    bool anyRunning() const override;

private:
    QPointer<RecordingTake> m_take;
    QPointer<ScrollingCapture> m_scrolling;
};
