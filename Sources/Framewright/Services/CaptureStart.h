#pragma once

#include <QObject>

// A capture that brings its own selection and delivery (Record Screen, Scrolling Capture). The
// program's flows hand such an action on to its start without knowing the feature behind it; a
// QObject, so that the flows notice a start that is gone and pass the action on as before.
class CaptureStart : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
};
