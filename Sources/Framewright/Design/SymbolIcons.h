#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// Symbol names (the names the actions and notices give their icons, "square.grid.2x2" …) to icons:
// the icon theme's freedesktop icon where the theme has one, else a small SVG of our own from the
// resources (Symbols/<symbol>.svg), drawn in the palette's text colour. Every symbol the program
// uses has such a drawing, so every action has an icon even without an icon theme.
namespace SymbolIcons {

// The freedesktop icon name of a symbol; empty for an unknown symbol.
QString themeName(const QString &symbol);

// Every symbol the table knows.
QStringList symbols();

// The bundled drawing's path; the file may be missing for an unknown symbol.
QString fallbackPath(const QString &symbol);

QIcon icon(const QString &symbol);

// The bundled drawing alone, tinted with the given colour (or, when invalid, with the palette's
// text colour at the time of drawing).
QIcon fallbackIcon(const QString &symbol, const QColor &tint = QColor());

} // namespace SymbolIcons
