#pragma once

#include "Framewright/App/MenuEntry.h"

#include <QString>

class QWidget;

// The commands of the main menu that the window in front answers. The widget with the keyboard focus
// is asked first, then its parents up to the window: the first that has an invokable method without
// arguments named for the command ("undo", "copy", "zoomIn" …) answers it. The window itself answers
// the window commands: performClose, performMiniaturize, performZoom; the application answers hide
// (minimises its windows) and arrangeInFront (raises them). A responder with an invokable
// validateCommand(QString) is asked whether the command may run now, and one with an invokable
// commandTitle(QString) may name it ("Undo Dictation"; empty keeps the menu's own title).
namespace ResponderChain {

// The name of the invokable method that answers a command.
const char *methodName(ResponderCommand command);

bool canPerform(ResponderCommand command, QWidget *window);
// The answering responder's own title for the command; empty when it has none.
QString title(ResponderCommand command, QWidget *window);
// Answers whether someone performed it.
bool perform(ResponderCommand command, QWidget *window);

} // namespace ResponderChain
