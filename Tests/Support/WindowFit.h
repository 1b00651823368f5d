#pragma once

#include <QImage>
#include <QStringList>

class QWidget;

// Whether a window and its text fit where a person has to read them: the window inside the usable
// part of its screen (no row of a popover out of reach under the screen's edge or a panel), and every
// text whole, neither cut at its end nor short of its lines. Each finding is one line naming the
// widget.
namespace WindowFit {

// The window's frame is not inside its screen's available area.
QStringList placement(const QWidget *window);

// Text cut where it is drawn: a label's line longer than the room inside it, a label lower than its
// lines, a text of several lines that needs more than it was given. A text of one line that elides
// on purpose (a window's or a file's name) is left alone.
QStringList cutText(const QWidget *window);

// The text of widgets that are no QLabel but tell what they draw through `text` and `textColor`
// properties, measured like a label's on the picture of the window: 4.5:1, 3:1 for large text.
QStringList textContrast(const QWidget *window, const QImage &picture);

} // namespace WindowFit
