/*
 * Replays an edit by handing the canvas a whole stored snapshot instead of reversing single
 * changes, so both directions work the same way. Pushing such a command on a QUndoStack calls
 * redo() at once, so the after state goes to the canvas at that moment. The canvas is held weakly:
 * once it is destroyed, both directions do nothing.
 */
#include "Framewright/Editor/EditorUndoCommands.h"

#include "Framewright/Editor/EditorCanvasView.h"

EditorMarksCommand::EditorMarksCommand(EditorCanvasView *canvas, const QList<EditorAnnotation> &before,
    const QList<EditorAnnotation> &after, const QString &actionName)
    : QUndoCommand(actionName), m_canvas(canvas), m_before(before), m_after(after)
{ }

void EditorMarksCommand::undo()
{
    if (m_canvas)
        m_canvas->storeAnnotations(m_before);
}

void EditorMarksCommand::redo()
{
    if (m_canvas)
        m_canvas->storeAnnotations(m_after);
}

EditorContentCommand::EditorContentCommand(EditorCanvasView *canvas, const QImage &beforeSource,
    const QList<EditorAnnotation> &before, const QImage &afterSource, const QList<EditorAnnotation> &after,
    const QString &actionName)
    : QUndoCommand(actionName)
    , m_canvas(canvas)
    , m_beforeSource(beforeSource)
    , m_before(before)
    , m_afterSource(afterSource)
    , m_after(after)
{ }

void EditorContentCommand::undo()
{
    if (m_canvas)
        m_canvas->storeContent(m_beforeSource, m_before);
}

void EditorContentCommand::redo()
{
    if (m_canvas)
        m_canvas->storeContent(m_afterSource, m_after);
}
