#pragma once

#include <QRect>
#include <QString>

#include <optional>

class PreferencesStore;
class QVariant;
class QWidget;

// A window's frame kept in the preferences as [x, y, width, height], brought back only onto a screen
// that is still connected: a frame on a display that went away would put the window out of reach.
namespace WindowFrameSetting {

// The stored frame, when the value is four whole numbers of a sane size.
std::optional<QRect> read(const QVariant &stored);

struct Placement
{
    QRect frame;
    QRect available; // the available area of the screen that holds the frame's centre
};
// The frame stored under the key, when a connected screen holds its centre.
std::optional<Placement> restored(const PreferencesStore &preferences, const QString &key);

// The available area of the screen under the pointer, else of the primary screen.
std::optional<QRect> pointerScreenArea();

// Writes the window's frame under the key, unless that frame is stored already.
void keep(PreferencesStore &preferences, const QString &key, const QWidget &window);

} // namespace WindowFrameSetting
