#include "FramewrightCore/Recording/KeystrokeFormatter.h"

#include "FramewrightCore/Keys/KeyCode.h"

namespace KeystrokeFormatter {

const QHash<quint16, QString> &names()
{
    static const QHash<quint16, QString> table = [] {
        const std::pair<KeyCode, const char *> labels[] = {
            { KeyCode::returnKey, "Enter" },
            { KeyCode::keypadEnter, "Enter" },
            { KeyCode::tab, "Tab" },
            { KeyCode::backspace, "Backspace" },
            { KeyCode::forwardDelete, "Delete" },
            { KeyCode::escape, "Esc" },
            { KeyCode::space, "Space" },
            { KeyCode::left, "←" },
            { KeyCode::right, "→" },
            { KeyCode::down, "↓" },
            { KeyCode::up, "↑" },
            { KeyCode::home, "Home" },
            { KeyCode::end, "End" },
            { KeyCode::pageUp, "Page Up" },
            { KeyCode::pageDown, "Page Down" },
        };
        QHash<quint16, QString> built;
        for (const auto &[code, label] : labels)
            built.insert(quint16(KeyCodes::raw(code)), QString::fromUtf8(label));
        // F1 … F12 show their names; higher function keys show what they type, as other keys do.
        for (int n = 0; n < 12; ++n)
            built.insert(quint16(KeyCodes::raw(KeyCodes::functionKeys[size_t(n)])), QStringLiteral("F%1").arg(n + 1));
        return built;
    }();
    return table;
}

bool shows(const KeyStroke &stroke, KeystrokeKeys keys)
{
    return stroke.isShortcut() || keys == KeystrokeKeys::allKeys;
}

QStringList caps(const KeyStroke &stroke)
{
    // The modifier names and their order are those of shortcuts shown on this desktop.
    QStringList result = ModifierKeys::names(stroke.modifiers);
    const auto name = names().constFind(stroke.keyCode);
    result.append(name != names().cend() ? *name : stroke.characters.toUpper());
    return result;
}

} // namespace KeystrokeFormatter
