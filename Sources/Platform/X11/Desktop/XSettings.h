#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>

// The desktop's XSETTINGS (the settings daemon of GNOME, Xfce, MATE, Cinnamon … publishes them on
// the owner of the _XSETTINGS_S0 selection).
namespace XSettings {

// Decodes the _XSETTINGS_SETTINGS property: integers as int, strings as QByteArray, colours as
// QColor. Anything malformed ends the decoding with what was read so far.
QHash<QByteArray, QVariant> parse(const QByteArray &data);

// The current settings; empty without an X connection or a settings daemon. On the GUI thread they
// are read once and again only after the daemon changes them (or a new daemon takes over).
QHash<QByteArray, QVariant> current();

// Whether the desktop asks for reduced motion: Gtk/EnableAnimations is 0.
bool reduceMotion();

} // namespace XSettings
