#include "Platform/X11/Input/RawEvents.h"

#include <xcb/xinput.h>

void selectRawEvents(xcb_connection_t *connection, xcb_window_t root, uint32_t bits)
{
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask {};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = bits;
    xcb_input_xi_select_events(connection, root, 1, &mask.head);
}
