/*
 * Turns a window's frame into a stored list of four numbers and back. keep() writes the list;
 * restored() passes the stored value through read(), which refuses malformed ones, and then looks
 * for a screen that can still show it.
 */
#include "Framewright/Design/WindowFrameSetting.h"

#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace WindowFrameSetting {

std::optional<QRect> read(const QVariant &stored)
{
    // toList() also converts other types, so the type itself is checked too.
    const QVariantList list = stored.toList();
    if (stored.metaType().id() != QMetaType::QVariantList || list.size() != 4)
        return std::nullopt;
    int parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> number = StoredValues::wholeNumber(list.at(i));
        if (!number || *number < -100000 || *number > 100000)
            return std::nullopt;
        parts[i] = int(*number);
    }
    // A width or height of zero or less makes the rectangle invalid, so it counts as nothing
    // stored.
    const QRect frame(parts[0], parts[1], parts[2], parts[3]);
    return frame.isValid() ? std::optional<QRect>(frame) : std::nullopt;
}

std::optional<Placement> restored(const PreferencesStore &preferences, const QString &key)
{
    const std::optional<QRect> frame = read(preferences.value(key));
    if (!frame)
        return std::nullopt;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(frame->center()))
            return Placement { *frame, screen->availableGeometry() };
    }
    return std::nullopt;
}

std::optional<QRect> pointerScreenArea()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
}

void keep(PreferencesStore &preferences, const QString &key, const QWidget &window)
{
    // For a top-level window pos() includes the window manager's frame and size() does not, so the
    // pair matches move() and resize(), not setGeometry().
    const QRect frame(window.pos(), window.size());
    const QVariantList stored { qint64(frame.x()), qint64(frame.y()), qint64(frame.width()), qint64(frame.height()) };
    if (preferences.value(key) != QVariant(stored))
        preferences.set(key, stored);
}

} // namespace WindowFrameSetting
