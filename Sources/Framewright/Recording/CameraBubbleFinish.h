#pragma once

#include "Framewright/Recording/CameraBubbleLayers.h"
#include "Platform/Capture/CameraReader.h"

#include <memory>

// The camera bubble's last step on the camera's thread: lays the shape and the rim over each picture
// of the bubble's present size and, on X, writes it into the bubble's window there and then, so that
// the GUI thread neither paints nor flushes a live camera's every frame. A picture of another size
// (the bubble is moving to a new one) goes to the GUI thread as it came.
class CameraBubbleFinish
{
public:
    // `writes`: whether pictures may be written to the window directly (an X session).
    explicit CameraBubbleFinish(bool writes);

    // GUI thread: the layers at the bubble's present size, and its X window.
    void setLayers(const CameraBubbleLayers &layers, quint32 window);
    // The step for the reader; it shares the state set here.
    CameraReader::Finish step() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
