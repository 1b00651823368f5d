#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

// The editor's tools. The raw values are fixed: the toolbar tags its items with them.
enum class EditorTool {
    move = 0,
    arrow = 1,
    rectangle = 2,
    highlighter = 3,
    pen = 4,
    text = 5,
    step = 6,
    redact = 7,
};

namespace EditorTools {

// move, arrow, rectangle, highlighter, pen, text, step, redact.
const QList<EditorTool> &allCases();
std::optional<EditorTool> fromRawValue(qint64 raw);

// The one-letter key that picks the tool: v a r h p t n b.
QString keyLetter(EditorTool tool);
QString title(EditorTool tool);
// The symbol name of the tool's picture; empty for redact, which has its own glyph.
QString symbolName(EditorTool tool);
Qt::CursorShape cursorShape(EditorTool tool);

// The tool's picture: the symbol's icon, or the redact glyph.
QIcon icon(EditorTool tool);
// An 18 × 18 point two-by-two checkerboard of rounded squares, two filled, two outlined, in the
// given colour (the palette's text colour when invalid). Shared with the live drawing's tool row.
QIcon redactGlyph(const QColor &ink = QColor());

} // namespace EditorTools
