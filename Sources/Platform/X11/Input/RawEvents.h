#pragma once

#include <xcb/xcb.h>

#include <cstdint>

// Selects the XInput 2 raw events in `bits` (XCB_INPUT_XI_EVENT_MASK_RAW_…, 0 for none) of the master
// devices on `root`, for this connection alone: a press reaches the master devices once, whichever
// physical device made it, and Qt's own selections on the root use other device ids.
void selectRawEvents(xcb_connection_t *connection, xcb_window_t root, uint32_t bits);
