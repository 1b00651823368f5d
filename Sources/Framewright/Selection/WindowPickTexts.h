#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// The words and the placement of the window picker's floating label.
namespace WindowPickTexts {

// "1280 × 720": each side rounded, halves away from zero.
QString sizeText(const QSizeF &size);
// The size alone for an untitled window, else "Title · 1280 × 720".
QString windowDetail(const QString &title, const QSizeF &size);
// "Name · 1920 × 1080", the sides cut to whole points.
QString screenDetail(const QString &screenName, const QSizeF &size);
// The application's name, or "Window" when the window names none.
QString appName(const QString &name);
inline QString fullScreen()
{
    return QStringLiteral("Full Screen");
}
inline QString hint()
{
    return QStringLiteral("Click a window, or the desktop for the whole screen");
}

// The label over a highlight: as wide as it asks, but no wider than the highlight less 24 points,
// and never narrower than 160 points for that limit; centred on the highlight.
QRectF labelFrame(const QSizeF &fitting, const QRectF &highlight);

} // namespace WindowPickTexts
