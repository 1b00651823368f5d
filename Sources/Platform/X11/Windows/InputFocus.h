#pragma once

#include <QtGlobal>

#include <optional>

// The keyboard focus and the pointer, for an override-redirect window that the window manager never
// focuses: it takes the focus explicitly and hands it back when done. Every call does nothing (and
// the queries answer nothing) where Qt does not run on X11.
namespace InputFocus {

// The window that holds the keyboard focus; nothing for none, the pointer root or no X11.
std::optional<quint32> current();
// Gives the keyboard focus to the window now; 0 gives it to whatever window the pointer is in.
void give(quint32 window);

// Grabs the pointer for the window: events over our own other windows still go to them, all others
// come to this window wherever the pointer is. Answers whether the server granted the grab.
bool grabPointer(quint32 window);
void ungrabPointer();

// Whether any mouse button is held, anywhere on the screen.
bool anyButtonPressed();

} // namespace InputFocus
