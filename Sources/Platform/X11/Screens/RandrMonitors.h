#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

// A monitor as RandR reports it: the name Qt gives its screen, and its rectangle in root coordinates.
struct RandrMonitor
{
    QString name;
    QRect nativeGeometry;
    bool primary = false;
};

// The active RandR 1.5 monitors of the screen with this root; empty when RandR is missing or older.
QList<RandrMonitor> randrMonitors(xcb_connection_t *connection, xcb_window_t root);
