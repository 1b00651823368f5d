#pragma once

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QList>
#include <QPalette>
#include <QString>

// The program's palette. Most colours have a light and a dark variant; the variant follows the
// palette given (the application's by default), which follows the desktop or the appearance
// setting: a palette whose window colour is dark is the dark appearance.
struct ThemeColor
{
    QColor light;
    QColor dark;
    QColor resolve(const QPalette &palette = QGuiApplication::palette()) const;
};

namespace Theme {

bool isDark(const QPalette &palette = QGuiApplication::palette());

// Background of the editor's and the media viewer's stage and bars, library tiles and inspector,
// capture preview, note bar, search thumbnails, scrolling strip.
ThemeColor raised();
// Library sidebar and inspector.
ThemeColor sidebar();
// Secondary text and quiet controls.
ThemeColor ink2();
// The program's accent: HUD buttons, the save button's tint, colour swatches, tip cards.
ThemeColor accentInk();
// The label colour on an accentInk plate.
ThemeColor onAccent();
// The red of live states (recording, dictation).
ThemeColor live();

// Hairline rules: the palette's text colour, faint, as desktops draw separators.
QColor rule(const QPalette &palette = QGuiApplication::palette());
// The dimming outside an area (crop, recording dim, window picker).
QColor dim();
// Frame lines (crop, window picker) and their dark outline.
QColor frame();
QColor frameOutline();

struct AnnotationColor
{
    QString name;
    QColor color;
};
// Ink, White, Red, Amber, Blue: the palette of annotations, click rings and live drawing.
const QList<AnnotationColor> &annotationColors();

// The same font with tabular (equal-width) digits where the font offers them.
QFont tabular(const QFont &font);

} // namespace Theme
