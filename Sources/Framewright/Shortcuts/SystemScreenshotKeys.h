#pragma once

#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/Shortcut.h"

#include <QList>
#include <QSet>

class CapturePlatform;

// The desktop's own screenshot keys: the bindings of the Print key that desktops install (GNOME,
// KDE, Xfce, MATE, Cinnamon and most window managers bind Print, Shift+Print and Alt+Print).
namespace SystemScreenshotKeys {

// A desktop screenshot key that the program can take over, with the action it becomes.
struct TakeOverKey
{
    Shortcut shortcut;
    CaptureAction action;
    QString name; // what desktops call the binding
};

// Print → full screen, Shift+Print → area, Alt+Print → window.
const QList<TakeOverKey> &takeOverKeys();

// The Print-key combinations that are looked for: Print alone and with Shift, Alt, Ctrl,
// Ctrl+Shift, Ctrl+Alt, Super and Super+Shift.
const QList<Shortcut> &candidates();

// The candidates that some X client (the desktop's screenshot tool, its window manager or its
// settings daemon) holds as a key grab at this moment, as `platform` tells. Empty where the display
// cannot be asked.
QSet<Shortcut> detect(CapturePlatform &platform);

} // namespace SystemScreenshotKeys
