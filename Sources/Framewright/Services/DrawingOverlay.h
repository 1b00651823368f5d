#pragma once

// Drawing on screen during a recording.
class DrawingOverlay
{
public:
    virtual ~DrawingOverlay() = default;

    // Whether the overlay takes the pointer for drawing.
    virtual bool isDrawing() const = 0;
    virtual void beginDrawing() = 0;
    virtual void endDrawing() = 0;
    // Removes every drawing from the canvas.
    virtual void clearCanvas() = 0;
};
