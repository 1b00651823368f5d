/*
 * Tells whether either of two captures is active; one that is null, or deleted since and so
 * cleared by its QPointer, counts as not running.
 */
#include "Framewright/Program/ProgramRunningCaptures.h"

#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/Scrolling/ScrollingCapture.h"

ProgramRunningCaptures::ProgramRunningCaptures(RecordingTake *take, ScrollingCapture *scrolling, QObject *parent)
    : QObject(parent), m_take(take), m_scrolling(scrolling)
{ }

bool ProgramRunningCaptures::anyRunning() const
{
    return (m_take && m_take->isActive()) || (m_scrolling && m_scrolling->isActive());
}
