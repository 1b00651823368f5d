#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QColor;
class QWidget;

// What a person would notice on a window at a glance: text cut off, a control squeezed under its
// smallest size or pushed outside its parent, text too faint on the background actually painted, a
// window of no size or of an absurd one, an empty picture where an icon belongs. Each finding is one
// line naming the widget.
namespace WindowLook {

// The WCAG contrast ratio of two opaque colours, from 1 to 21.
double contrast(const QColor &a, const QColor &b);

// The window as painted: its own rendering, laid over what the screen shows behind it where the
// window is translucent or shaped by a mask.
QImage picture(QWidget *window);

// The findings on a visible window, read from the picture taken of it.
QStringList findings(QWidget *window, const QImage &picture);

// Saves the picture as <build tree>/tour/<name>.png, for a person to page through.
bool save(const QImage &picture, const QString &name);

} // namespace WindowLook
