#pragma once

#include "Framewright/App/MenuEntry.h"

#include <QString>

class QWidget;

// The commands of the main menu that the window in front answers. The widget with the keyboard focus
// is asked first, then its parents up to the window: the first that has an invokable method without
// arguments named for the command ("undo", "copy", "zoomIn" …) answers it. The window itself answers
// the window commands: closeWindow, minimizeWindow, toggleMaximized; the application answers hide
// (minimises its windows) and raiseAllWindows (raises them). An answering object with an invokable
// validateCommand(QString) is asked whether the command may run now, and one with an invokable
// commandTitle(QString) may name it ("Undo Dictation"; empty keeps the menu's own title).
namespace CommandRouting {

// The name of the invokable method that answers a command.
const char *methodName(RoutedCommand command);

bool canPerform(RoutedCommand command, QWidget *window);
// The answering object's own title for the command; empty when it has none.
QString title(RoutedCommand command, QWidget *window);
// Answers whether someone performed it.
bool perform(RoutedCommand command, QWidget *window);

} // namespace CommandRouting
