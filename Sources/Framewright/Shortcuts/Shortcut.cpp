#include "Framewright/Shortcuts/Shortcut.h"

#include "Framewright/Shortcuts/KeyNames.h"
#include "Platform/Keys/KeySymbols.h"
#include "Platform/Keys/X11Keyboard.h"

bool Shortcut::standsAlone(int keyCode)
{
    switch (keyCode) {
    case 10: // the section key of ISO keyboards
    case 122:
    case 120:
    case 99:
    case 118:
    case 96:
    case 97:
    case 98:
    case 100:
    case 101:
    case 109:
    case 103:
    case 111:
    case 105:
    case 107:
    case 113:
    case 106:
    case 64:
    case 79:
    case 80:
    case 90:
    case KeySymbols::printKeyCode:
        return true;
    default:
        return false;
    }
}

QStringList Shortcut::symbols(quint32 modifiers)
{
    QStringList names;
    if (modifiers & ModifierFlags::command)
        names.append(QStringLiteral("Ctrl"));
    if (modifiers & ModifierFlags::option)
        names.append(QStringLiteral("Alt"));
    if (modifiers & ModifierFlags::control)
        names.append(QStringLiteral("Super"));
    if (modifiers & ModifierFlags::shift)
        names.append(QStringLiteral("Shift"));
    return names;
}

QString Shortcut::keyName() const
{
    if (const auto name = KeyNames::specialKeyName(keyCode))
        return *name;
    if (const auto c = KeyNames::character(keyCode))
        return c->toUpper();
    return u'#' + QString::number(keyCode);
}

QKeySequence Shortcut::keyEquivalent() const
{
    const auto keysym = KeySymbols::keysymForKeyCode(keyCode);
    if (!keysym)
        return {};
    const auto qtKey = KeySymbols::qtKeyForKeysym(*keysym);
    if (!qtKey)
        return {};
    return QKeySequence(QKeyCombination::fromCombined(*qtKey | int(ModifierFlags::toQt(modifiers))));
}

QString Shortcut::description() const
{
    QStringList parts = symbols(modifiers);
    parts.append(keyName());
    return parts.join(u'+');
}

QString Shortcut::describe(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return {};
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers qt = combination.keyboardModifiers();
    quint32 flags = 0;
    if (qt & Qt::ControlModifier)
        flags |= ModifierFlags::command;
    if (qt & Qt::AltModifier)
        flags |= ModifierFlags::option;
    if (qt & Qt::MetaModifier)
        flags |= ModifierFlags::control;
    if (qt & Qt::ShiftModifier)
        flags |= ModifierFlags::shift;
    QStringList parts = symbols(flags);
    parts.append(QKeySequence(combination.key()).toString(QKeySequence::PortableText));
    return parts.join(u'+');
}

quint16 Shortcut::x11Modifiers() const
{
    quint16 mask = 0;
    if (modifiers & ModifierFlags::shift)
        mask |= X11Keyboard::shiftMask;
    if (modifiers & ModifierFlags::command)
        mask |= X11Keyboard::controlMask;
    if (modifiers & ModifierFlags::option)
        mask |= X11Keyboard::mod1Mask;
    if (modifiers & ModifierFlags::control)
        mask |= X11Keyboard::mod4Mask;
    return mask;
}
