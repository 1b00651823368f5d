#pragma once

#include "Framewright/Shortcuts/Shortcut.h"

#include <QSet>

// The desktop's screenshot keys in use now, read afresh on every call.
class SystemShortcutSource
{
public:
    virtual ~SystemShortcutSource() = default;

    virtual QSet<Shortcut> systemShortcuts() const = 0;
};
