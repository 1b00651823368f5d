#pragma once

#include "Framewright/Shortcuts/SystemShortcutSource.h"

// The desktop's screenshot keys as the test sets them.
struct FakeSystemShortcuts : SystemShortcutSource
{
    QSet<Shortcut> keys;

    QSet<Shortcut> systemShortcuts() const override { return keys; }
};

// A desktop that holds no screenshot keys, for the stores of tests that do not look at them.
inline const SystemShortcutSource *noSystemShortcuts()
{
    static const FakeSystemShortcuts none;
    return &none;
}
