#include "Framewright/Recording/RecordingPillModel.h"

QString RecordingPillModel::clock(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(minutes).arg(two(seconds - 60 * minutes));
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(two(minutes % 60), two(seconds - 60 * minutes));
}

void RecordingPillModel::setSeconds(int seconds)
{
    assign(m_seconds, seconds);
}
void RecordingPillModel::setPaused(bool paused)
{
    assign(m_paused, paused);
}
void RecordingPillModel::setStarting(bool starting)
{
    assign(m_starting, starting);
}
void RecordingPillModel::setEnabled(bool enabled)
{
    assign(m_enabled, enabled);
}
void RecordingPillModel::setMakingGIF(bool making)
{
    assign(m_makingGIF, making);
}
void RecordingPillModel::setShowsDraw(bool shows)
{
    assign(m_showsDraw, shows);
}
void RecordingPillModel::setDrawing(bool drawing)
{
    assign(m_drawing, drawing);
}
void RecordingPillModel::setHasMarks(bool hasMarks)
{
    assign(m_hasMarks, hasMarks);
}
void RecordingPillModel::setTool(InkTool tool)
{
    assign(m_tool, tool);
}
void RecordingPillModel::setColor(ClickColor color)
{
    assign(m_color, color);
}
void RecordingPillModel::setSize(InkSize size)
{
    assign(m_size, size);
}
void RecordingPillModel::setKeep(bool keep)
{
    assign(m_keep, keep);
}
void RecordingPillModel::setRedaction(InkRedaction redaction)
{
    assign(m_redaction, redaction);
}
