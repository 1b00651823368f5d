#pragma once

#include "FramewrightCore/Recording/DrawingOptions.h"

#include <QObject>
#include <QString>

// The state of a take's on-screen controls and the presses they report. The take writes the
// properties; the controls read them and only ever emit the press signals, so the new state always
// comes from the take. One model serves every take of the program's run. GUI thread only.
class RecordingPillModel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The clock text of a number of recorded seconds: "0:59", "59:59", "1:01:01"; hours unbounded.
    static QString clock(qint64 seconds);

    int seconds() const { return m_seconds; }
    bool isPaused() const { return m_paused; }
    // The take waits for its first frame: nothing is being recorded yet, and the clock stands.
    bool isStarting() const { return m_starting; }
    bool isEnabled() const { return m_enabled; }
    bool isMakingGIF() const { return m_makingGIF; }
    bool showsDraw() const { return m_showsDraw; }
    bool isDrawing() const { return m_drawing; }
    bool hasMarks() const { return m_hasMarks; }
    InkTool tool() const { return m_tool; }
    ClickColor color() const { return m_color; }
    InkSize size() const { return m_size; }
    bool keep() const { return m_keep; }
    InkRedaction redaction() const { return m_redaction; }

    void setSeconds(int seconds);
    void setPaused(bool paused);
    void setStarting(bool starting);
    void setEnabled(bool enabled);
    void setMakingGIF(bool making);
    void setShowsDraw(bool shows);
    void setDrawing(bool drawing);
    void setHasMarks(bool hasMarks);
    void setTool(InkTool tool);
    void setColor(ClickColor color);
    void setSize(InkSize size);
    void setKeep(bool keep);
    void setRedaction(InkRedaction redaction);

Q_SIGNALS:
    // Any property changed; views redraw from the getters.
    void changed();

    // The user's presses.
    void pausePressed();
    void restartPressed();
    void discardPressed();
    void stopPressed();
    void drawPressed();
    void clearPressed();
    void undoPressed();
    void toolChosen(InkTool tool);
    void colorChosen(ClickColor color);
    void sizeChosen(InkSize size);
    void keepChosen(bool keep);
    void redactionChosen(InkRedaction redaction);

private:
    template<typename T> void assign(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
    }

    int m_seconds = 0;
    bool m_paused = false;
    bool m_starting = false;
    bool m_enabled = false;
    bool m_makingGIF = false;
    bool m_showsDraw = true;
    bool m_drawing = false;
    bool m_hasMarks = false;
    InkTool m_tool = InkTool::pen;
    ClickColor m_color = ClickColor::red;
    InkSize m_size = InkSize::medium;
    bool m_keep = false;
    InkRedaction m_redaction = InkRedaction::solid;
};
