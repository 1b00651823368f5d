/*
 * Works out the modifier state that follows a key event, by correcting the bit of the key that was
 * itself pressed or released.
 */
#include "Framewright/Selection/ModifierKeys.h"

#include <QKeyEvent>

Qt::KeyboardModifiers ModifierKeys::after(const QKeyEvent *event)
{
    Qt::KeyboardModifiers mods = event->modifiers();
    Qt::KeyboardModifier changed = Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Control:
        changed = Qt::ControlModifier;
        break;
    case Qt::Key_Shift:
        changed = Qt::ShiftModifier;
        break;
    case Qt::Key_Alt:
        changed = Qt::AltModifier;
        break;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        changed = Qt::MetaModifier;
        break;
    default:
        // Other keys, AltGr and Caps Lock among them, leave the reported state as it is.
        return mods;
    }
    // Pressing Shift with Control down reports Control and yields Control and Shift; releasing
    // Shift takes its bit out again.
    mods.setFlag(changed, event->type() == QEvent::KeyPress);
    return mods;
}

bool ModifierKeys::isModifier(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}
