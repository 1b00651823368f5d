#pragma once

#include "Framewright/Editor/EditorAnnotation.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QUndoCommand>

class EditorCanvasView;

// Swaps the whole list of marks; undo and redo keep the same name.
class EditorMarksCommand : public QUndoCommand
{
public:
    EditorMarksCommand(EditorCanvasView *canvas, const QList<EditorAnnotation> &before,
        const QList<EditorAnnotation> &after, const QString &actionName);
    void undo() override;
    void redo() override;

private:
    QPointer<EditorCanvasView> m_canvas;
    QList<EditorAnnotation> m_before;
    QList<EditorAnnotation> m_after;
};

// Swaps the picture and the marks together, so that a crop and its undo move both at once.
class EditorContentCommand : public QUndoCommand
{
public:
    EditorContentCommand(EditorCanvasView *canvas, const QImage &beforeSource, const QList<EditorAnnotation> &before,
        const QImage &afterSource, const QList<EditorAnnotation> &after, const QString &actionName);
    void undo() override;
    void redo() override;

private:
    QPointer<EditorCanvasView> m_canvas;
    QImage m_beforeSource;
    QList<EditorAnnotation> m_before;
    QImage m_afterSource;
    QList<EditorAnnotation> m_after;
};
