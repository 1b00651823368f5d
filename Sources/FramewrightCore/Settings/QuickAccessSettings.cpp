#include "FramewrightCore/Settings/QuickAccessSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

QuickAccessSettings::QuickAccessSettings(const QVariantMap &stored)
{
    StoredValues::read(stored, Key::edge, edge);
    StoredValues::read(stored, Key::size, size);
    StoredValues::read(stored, Key::followsPointer, followsPointer);
    StoredValues::read(stored, Key::autoClose, autoClose);
    // A delay that is not on offer is ignored, not moved to the nearest one.
    if (const auto delay = StoredValues::wholeNumber(stored.value(Key::closeAfter))) {
        for (int offered : closeDelays) {
            if (*delay == offered)
                closeAfter = offered;
        }
    }
    StoredValues::read(stored, Key::closeAction, closeAction);
    StoredValues::read(stored, Key::closeAfterDrag, closeAfterDrag);
    StoredValues::read(stored, Key::saveButton, saveButton);
}

QVariantMap QuickAccessSettings::registrationDefaults()
{
    const QuickAccessSettings defaults;
    return {
        { Key::edge, Options::storedForm(defaults.edge) },
        { Key::size, Options::storedForm(defaults.size) },
        { Key::followsPointer, defaults.followsPointer },
        { Key::autoClose, defaults.autoClose },
        { Key::closeAfter, qint64(defaults.closeAfter) },
        { Key::closeAction, Options::storedForm(defaults.closeAction) },
        { Key::closeAfterDrag, defaults.closeAfterDrag },
        { Key::saveButton, Options::storedForm(defaults.saveButton) },
    };
}

QVariantMap QuickAccessSettings::migrations(const QVariantMap &persistent)
{
    if (persistent.isEmpty() || persistent.contains(Key::size))
        return {};
    const auto oldSize = StoredValues::text(persistent.value(replacedKeys.first()));
    if (!oldSize)
        return {};
    const auto size = QuickAccessSizes::fromThreeSizes(*oldSize);
    if (!size)
        return {};
    return { { Key::size, Options::storedForm(*size) } };
}
