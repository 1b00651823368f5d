#pragma once

#include <QImage>
#include <QStringList>

class QWidget;

// Whether a person can see where a control is: the contrast between the edge of each check box,
// switch, radio button and slider groove of a window and the surface right outside it, read from the
// pixels actually painted. Controls need 3 : 1 (WCAG's non-text contrast).
namespace ControlEdges {

// The contrast of the control's edge with what lies just outside it, in the picture of its window;
// 0 when the control shows no edge to measure (hidden, or cut off).
double contrast(const QWidget *control, const QWidget *window, const QImage &picture);

// One line for each visible control of the window whose edge stays under 3 : 1.
QStringList findings(const QWidget *window, const QImage &picture);

// The control rendered alone on its parent's background, as its own picture (for controls not in a
// shown window).
QImage render(QWidget *parent);

} // namespace ControlEdges
