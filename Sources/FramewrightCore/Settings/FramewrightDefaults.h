#pragma once

#include <QVariantMap>

class PreferencesStore;

// The defaults of every setting, registered at every start before anything reads a setting, together
// with the repairs and migrations of older stored values.
namespace FramewrightDefaults {

// The settings that belong to no settings value.
QVariantMap ownDefaults();
// Every registered key with its default: the own defaults, then the recording, quick-access,
// after-capture, screenshot and desktop defaults; on a key met twice the first value stays.
QVariantMap registrationSet();

// Registers the defaults, writes the recording repairs read from the complete view, then, from one
// snapshot of what the user has stored, carries the after-capture and quick-access values of older
// versions over and removes their keys (whether or not anything was carried over). Never fails: a
// value that cannot be written is still in effect for this run.
void registerDefaults(PreferencesStore &store);

} // namespace FramewrightDefaults
