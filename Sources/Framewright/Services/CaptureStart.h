#pragma once

#include <QObject>

// A capture that brings its own selection and delivery (Record Screen, Scrolling Capture). The
// capture router hands such an action to its start without knowing the feature behind it; a QObject,
// so that the router notices a start that is gone and leaves the action undone.
class CaptureStart : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
};
