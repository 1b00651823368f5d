#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// How EWMH hints map onto the window list's fields.
namespace EwmhRules {

// The layer of a window of these _NET_WM_WINDOW_TYPE and _NET_WM_STATE atom names: 0 for ordinary
// windows, 3 for windows kept above them, 20 for docks and panels, 101 for menus, tooltips and
// notifications, -1 for windows kept below. Nothing for desktop windows, which the list leaves out.
std::optional<int> layer(const QList<QByteArray> &types, const QList<QByteArray> &states);

// Whether windows of these _NET_WM_WINDOW_TYPE names are application windows: normal, dialog,
// utility and splash windows. The first type the window names that EWMH defines decides; a window
// that names none is a normal one.
bool isApplicationWindow(const QList<QByteArray> &types);

// The frame around a client of these _NET_FRAME_EXTENTS (left, right, top, bottom); the client alone
// when the extents are missing or malformed.
QRect frame(const QRect &client, const QList<quint32> &extents);

// WM_CLASS: the instance and the class name, each ended by a zero byte.
std::pair<QString, QString> wmClass(const QByteArray &value);

// The opacity of a _NET_WM_WINDOW_OPACITY value, 1 when it is missing.
double opacity(std::optional<quint32> value);

// A title from _NET_WM_NAME (UTF-8) or, without it, WM_NAME (Latin-1 or UTF-8, by its type).
QString title(const std::optional<QByteArray> &netWmName, const std::optional<QByteArray> &wmName, bool wmNameIsUtf8);

// The picture of a _NET_WM_ICON value (width, height and that many ARGB pixels, for each size the
// window offers) nearest to `side` pixels, the smallest one at least that large preferred; a null
// image when the value holds no whole picture.
QImage icon(const std::vector<quint32> &value, int side);

} // namespace EwmhRules
