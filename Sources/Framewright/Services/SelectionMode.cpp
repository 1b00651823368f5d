/*
 * Answers from the mode alone whether a selection freezes the screen, whether it snaps, and which
 * source its capture is stored under.
 */
#include "Framewright/Services/SelectionMode.h"

namespace SelectionModes {

bool freezes(SelectionMode mode)
{
    return mode == SelectionMode::capture || mode == SelectionMode::text || mode == SelectionMode::pin;
}

// Names the exceptions, whereas freezes names the members: a newly added mode would snap but not
// freeze, as timer does now.
bool snaps(SelectionMode mode)
{
    return mode != SelectionMode::record && mode != SelectionMode::scroll;
}

LibraryCaptureSource defaultSource(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::capture:
        return LibraryCaptureSource::area;
    case SelectionMode::text:
        return LibraryCaptureSource::text;
    case SelectionMode::pin:
        return LibraryCaptureSource::pin;
    case SelectionMode::timer:
        return LibraryCaptureSource::timer;
    case SelectionMode::record:
        return LibraryCaptureSource::recording;
    case SelectionMode::scroll:
        return LibraryCaptureSource::scrolling;
    }
    return LibraryCaptureSource::area;
}

} // namespace SelectionModes
