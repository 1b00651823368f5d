#pragma once

#include <QString>

class QWidget;

// The commands of the main menu that the window in front answers. The widget with the keyboard focus
// is asked first, then its parents up to the window: the first that has an invokable method of the
// command's name without arguments ("undo", "copy", "zoomIn" …) answers it. The window itself answers
// the window commands: performClose, performMiniaturize, performZoom; the application answers hide
// (minimises its windows) and arrangeInFront (raises them).
namespace ResponderChain {

bool canPerform(const QString &command, QWidget *window);
// Answers whether someone performed it.
bool perform(const QString &command, QWidget *window);

} // namespace ResponderChain
