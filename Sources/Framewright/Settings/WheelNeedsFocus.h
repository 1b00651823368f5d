#pragma once

class QWidget;

// A wheel over a settings control changes it only while the control has the keyboard focus; without
// it the wheel goes on to the scrolling pane beneath, so that scrolling through a pane never changes
// a setting on its way.
namespace WheelNeedsFocus {

// One control: it takes the focus by a click or Tab, no longer by the wheel.
void guard(QWidget *control);
// Every combo box, spin box and slider inside `pane`.
void guardAll(QWidget *pane);

} // namespace WheelNeedsFocus
