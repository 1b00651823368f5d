#pragma once

#include "Framewright/Services/DrawingOverlay.h"
#include "Framewright/StandIns/StandInJournal.h"

// A drawing overlay that only notes what it is asked: "drawing.begin", "drawing.end", "drawing.clear".
class FakeDrawingOverlay : public DrawingOverlay
{
public:
    explicit FakeDrawingOverlay(StandInJournal &journal) : m_journal(journal) { }

    bool isDrawing() const override { return m_drawing; }
    void beginDrawing() override
    {
        m_drawing = true;
        m_journal.record(QStringLiteral("drawing.begin"));
    }
    void endDrawing() override
    {
        m_drawing = false;
        m_journal.record(QStringLiteral("drawing.end"));
    }
    void clearCanvas() override { m_journal.record(QStringLiteral("drawing.clear")); }

private:
    StandInJournal &m_journal;
    bool m_drawing = false;
};
