#pragma once

#include "Framewright/Recording/CameraCatalogue.h"

#include <QList>

// The machine as the record bar's previews see it: its cameras and the permissions they need.
class RecordBarMachine
{
public:
    virtual ~RecordBarMachine() = default;

    virtual QList<CameraEntry> cameras() const = 0;
    virtual bool cameraAuthorised() const = 0;
    virtual bool keystrokesAllowed() const = 0;
};
