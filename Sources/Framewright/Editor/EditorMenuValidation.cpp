/*
 * Works out a menu item's enabled state and check mark from the command's method name and a
 * snapshot of the editor. Tool commands are recognised first through a lookup table, and the
 * remaining names are compared one after another. Nothing is stored or changed, so the caller must
 * pass a fresh State for each validation.
 */
#include "Framewright/Editor/EditorMenuValidation.h"

#include "FramewrightCore/Layout/EditorZoom.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace EditorMenuValidation {

std::optional<EditorTool> toolOfMethod(const QByteArray &method)
{
    static const QHash<QByteArray, EditorTool> tools {
        { "selectMoveTool", EditorTool::move },
        { "selectArrowTool", EditorTool::arrow },
        { "selectRectangleTool", EditorTool::rectangle },
        { "selectHighlighterTool", EditorTool::highlighter },
        { "selectPenTool", EditorTool::pen },
        { "selectTextTool", EditorTool::text },
        { "selectStepTool", EditorTool::step },
        { "selectRedactTool", EditorTool::redact },
    };
    const auto found = tools.constFind(method);
    if (found == tools.constEnd())
        return std::nullopt;
    return *found;
}

Answer validate(const QByteArray &method, const State &state, int tag)
{
    // While fitting there is no fixed factor, so the zoom commands are judged by the scale the fit
    // gives.
    const double zoom = state.zoom.value_or(state.fitScale);
    if (const std::optional<EditorTool> tool = toolOfMethod(method))
        return { !state.cropping, *tool == state.tool };
    if (method == "selectRedactionMode")
        return { !state.cropping, tag == int(state.redactionMode) };
    if (method == "cropImage" || method == "copy" || method == "saveDocumentAs" || method == "done")
        return { !state.cropping, std::nullopt };
    // Only what the history holds can be undone or redone, and never in the middle of a crop.
    if (method == "undo")
        return { !state.cropping && state.canUndo, std::nullopt };
    if (method == "redo")
        return { !state.cropping && state.canRedo, std::nullopt };
    if (method == "copyRecognizedText")
        return { state.hasRecognizedText, std::nullopt };
    if (method == "zoomIn")
        return { zoom < EditorZoom::maximum, std::nullopt };
    // The lower bound is the smaller of the fit scale and the minimum, so a large picture can
    // still be zoomed out to its fit. The factor 1.001 keeps rounding errors from leaving the
    // command enabled at the bound: for a bound of 0.2 the zoom must exceed 0.2002.
    if (method == "zoomOut")
        return { std::min(state.fitScale, EditorZoom::minimum) * 1.001 < zoom, std::nullopt };
    if (method == "zoomToFit")
        return { true, !state.zoom.has_value() };
    if (method == "zoomToActualSize")
        return { true, state.zoom && *state.zoom == 1.0 };
    // The tag is a percentage. Rounding is needed because 0.29 * 100 comes out just below 29 in
    // floating point and would be cut to 28. While fitting, no preset is checked.
    if (method == "zoomToPreset")
        return { true, state.zoom && int(std::round(*state.zoom * 100)) == tag };
    return {};
}

} // namespace EditorMenuValidation
