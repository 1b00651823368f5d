#include "Framewright/Shortcuts/Shortcut.h"

#include "Framewright/Shortcuts/KeyNames.h"
#include "Platform/Keys/KeySymbols.h"

bool Shortcut::standsAlone(int keyCode)
{
    if (keyCode == KeyCodes::raw(KeyCode::section) || keyCode == KeyCodes::raw(KeyCode::print))
        return true;
    for (KeyCode functionKey : KeyCodes::functionKeys) {
        if (keyCode == KeyCodes::raw(functionKey))
            return true;
    }
    return false;
}

QStringList Shortcut::symbols(Modifiers modifiers)
{
    return ModifierKeys::names(modifiers);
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
    return QKeySequence(QKeyCombination::fromCombined(*qtKey | int(ModifierKeys::toQt(modifiers))));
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
    QStringList parts = symbols(ModifierKeys::fromQt(combination.keyboardModifiers()));
    parts.append(QKeySequence(combination.key()).toString(QKeySequence::PortableText));
    return parts.join(u'+');
}
