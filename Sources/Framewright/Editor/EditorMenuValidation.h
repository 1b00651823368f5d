#pragma once

#include "Framewright/Editor/EditorTool.h"
#include "FramewrightPixels/Redaction/EditorRedactionMode.h"

#include <QByteArray>

#include <optional>

// Which of the editor's commands the menus may offer now, and which carries a check mark.
namespace EditorMenuValidation {

struct State
{
    bool cropping = false;
    EditorTool tool = EditorTool::arrow;
    EditorRedactionMode redactionMode = EditorRedactionMode::solid;
    std::optional<double> zoom; // none while fitting
    double fitScale = 1;
    bool hasRecognizedText = false;
    bool canUndo = false; // the history holds an edit to undo
    bool canRedo = false; // … or an undone edit to redo
};

struct Answer
{
    bool enabled = true;
    std::optional<bool> checked; // none leaves the mark as it is
};

// By the command's method name ("copy", "selectArrowTool", "zoomToPreset" …); a preset or redaction
// item gives its tag. Any other name is enabled and keeps its mark.
Answer validate(const QByteArray &method, const State &state, int tag = 0);

// The tool a "select…Tool" method picks.
std::optional<EditorTool> toolOfMethod(const QByteArray &method);

} // namespace EditorMenuValidation
