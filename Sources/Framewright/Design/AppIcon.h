#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// The program's own icon, drawn once as an SVG. Every window shows it (the setup, About and update
// windows put it in their headers), and the desktop finds the same picture in the hicolor theme.
namespace AppIcon {

// The sizes the icon is drawn at, in pixels, as the hicolor theme holds it.
const QList<int> &sizes();
// <resources>/AppIcon/lumatrope.svg.
QString svgPath();
// The icon drawn at every size of sizes(); the icon theme's "lumatrope" when the SVG cannot be read.
QIcon icon();
// Makes it the application's window icon.
void install();

} // namespace AppIcon
