#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

// One connected display as the rest of the program sees it.
struct ScreenDescription
{
    quint32 displayID = 0;
    QString name; // RandR output or monitor name, as Qt reports it
    QRect geometry; // Qt desktop coordinates, points, top-left origin
    QRect nativeGeometry; // X11 root coordinates, device pixels
    qreal scale = 1.0; // device pixel ratio
    QRectF frame; // the model's global space: points, lower-left origin of the primary, y up
    bool primary = false;

    friend bool operator==(const ScreenDescription &, const ScreenDescription &) = default;
};

// What is known of a screen before it is described.
struct ScreenInput
{
    QString name;
    QRect geometry;
    qreal devicePixelRatio = 1.0;
    QRect nativeGeometry; // empty when X11 did not report the screen; derived from Qt's geometry then
    bool primary = false;

    friend bool operator==(const ScreenInput &, const ScreenInput &) = default;
};

// Describes the screens: the primary first, then the others in the given order. With no screen marked
// primary the first one counts as primary.
QList<ScreenDescription> describeScreens(const QList<ScreenInput> &screens);
