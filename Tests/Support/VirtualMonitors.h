#pragma once

#include <QList>
#include <QRect>
#include <QString>

// Splits the X screen of the test desktop into RandR 1.5 monitors, which Qt reports as screens. The
// first monitor takes over the server's real output; the rest are free-standing.
struct VirtualMonitor
{
    QString name;
    QRect geometry; // root coordinates, device pixels
    bool primary = false;
};

bool splitScreenIntoMonitors(const QList<VirtualMonitor> &monitors, QString *error = nullptr);
