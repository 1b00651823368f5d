#pragma once

#include "Framewright/Services/SelectionMode.h"

#include <functional>

// The area-selection overlay.
class SelectionController
{
public:
    // Awaited before the frozen stills of a selection are taken: call proceed when they may be taken.
    using BeforeStill = std::function<void(std::function<void()> proceed)>;

    virtual ~SelectionController() = default;

    // Whether a selection is open (its completion is pending).
    virtual bool isSelecting() const = 0;
    virtual void setBeforeStill(BeforeStill beforeStill) = 0;
};
