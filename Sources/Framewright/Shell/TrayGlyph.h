#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>

// The tray icon: a camera frame of corner brackets with a winking face, 18 × 18 points, and
// its variant with a dot for a ready update. Both are masks (black on transparent) that are tinted
// for the panel they sit on.
namespace TrayGlyph {

inline constexpr int side = 18;

// Drawn once on first use, at twice the point size; the same image on every call.
const QImage &plain();
const QImage &withDot();

// Draws a glyph afresh at a device pixel ratio.
QImage draw(bool updateReady, qreal devicePixelRatio);

// "Lumatrope" or "Lumatrope, update ready".
QString accessibleDescription(bool updateReady);

// The glyph in one colour (for a light panel dark ink, for a dark panel light ink).
QPixmap tinted(const QImage &glyph, const QColor &color);
// The icon the tray shows: light ink inside a dark halo, as symbolic status icons carry their own
// contrast. The panel's colour is not known to the program (a StatusNotifierItem host draws the icon
// on a panel of its own), and this reads on a light panel by its halo and on a dark one by its ink.
QPixmap haloed(const QImage &glyph);
inline const QColor haloInk { 250, 250, 250 };
inline const QColor haloEdge { 24, 24, 26 };

} // namespace TrayGlyph
