#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

// One top-level window of the desktop as the window manager lists it.
struct WindowInfo
{
    quint32 id = 0; // the client window
    QRect frame; // root coordinates (device pixels), the window manager's decorations included
    QRect client; // root coordinates of the client window alone
    int layer = 0; // 0 for ordinary windows; higher for windows kept above them
    double alpha = 1.0; // _NET_WM_WINDOW_OPACITY
    qint32 pid = 0; // _NET_WM_PID, 0 when the window does not say
    QString title; // null when the window has no name
    QString instanceName; // WM_CLASS
    QString className;
    QList<QByteArray> types; // _NET_WM_WINDOW_TYPE atom names, by the window's preference

    // Whether the window is one a user works in and captures, as its types say: a normal, dialog,
    // utility or splash window, or one that names no type; not a dock, desktop, menu, tooltip or
    // notification.
    bool isApplicationWindow() const;

    friend bool operator==(const WindowInfo &, const WindowInfo &) = default;
};
