#include "FramewrightCore/Recording/KeystrokeFormatter.h"

namespace KeystrokeFormatter {

const QHash<quint16, QString> &names()
{
    static const QHash<quint16, QString> table {
        { 36, QStringLiteral("↩") },
        { 76, QStringLiteral("↩") },
        { 48, QStringLiteral("⇥") },
        { 51, QStringLiteral("⌫") },
        { 117, QStringLiteral("⌦") },
        { 53, QStringLiteral("esc") },
        { 49, QStringLiteral("Space") },
        { 123, QStringLiteral("←") },
        { 124, QStringLiteral("→") },
        { 125, QStringLiteral("↓") },
        { 126, QStringLiteral("↑") },
        { 115, QStringLiteral("↖") },
        { 119, QStringLiteral("↘") },
        { 116, QStringLiteral("⇞") },
        { 121, QStringLiteral("⇟") },
        { 122, QStringLiteral("F1") },
        { 120, QStringLiteral("F2") },
        { 99, QStringLiteral("F3") },
        { 118, QStringLiteral("F4") },
        { 96, QStringLiteral("F5") },
        { 97, QStringLiteral("F6") },
        { 98, QStringLiteral("F7") },
        { 100, QStringLiteral("F8") },
        { 101, QStringLiteral("F9") },
        { 109, QStringLiteral("F10") },
        { 103, QStringLiteral("F11") },
        { 111, QStringLiteral("F12") },
    };
    return table;
}

bool shows(const KeyStroke &stroke, KeystrokeKeys keys)
{
    return stroke.isShortcut() || keys == KeystrokeKeys::allKeys;
}

QStringList caps(const KeyStroke &stroke)
{
    // The modifier names and their order are those of shortcuts shown on this desktop.
    const std::pair<KeyModifier, const char *> modifierCaps[] = { { KeyModifier::command, "Ctrl" },
        { KeyModifier::option, "Alt" }, { KeyModifier::control, "Super" }, { KeyModifier::shift, "Shift" } };
    QStringList result;
    for (const auto &[modifier, cap] : modifierCaps) {
        if (stroke.modifiers.testFlag(modifier))
            result.append(QLatin1String(cap));
    }
    const auto name = names().constFind(stroke.keyCode);
    result.append(name != names().cend() ? *name : stroke.characters.toUpper());
    return result;
}

} // namespace KeystrokeFormatter
