#pragma once

#include <QMetaType>

// The actions a quick-access card offers.
enum class QuickAccessAction { open, copy, save, search, pin, trash, close, dropped };

// How a card entered the stack: after the shutter flight carried the picture to its place (it fades
// in where it stands), or without one (it slides in from its screen edge).
enum class QuickAccessArrival { landed, slide };

Q_DECLARE_METATYPE(QuickAccessAction)
