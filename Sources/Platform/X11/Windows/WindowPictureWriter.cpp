/*
 * Sends pictures to an X window as PutImage requests on a separate connection. Each write() first
 * goes through prepare(), which keeps the depth, the graphics context and the verdict for the last
 * window id, so a run of pictures for one window asks the server about it only once. The picture
 * then goes out without waiting for an answer, and drain() empties the event queue afterwards.
 */
#include "Platform/X11/Windows/WindowPictureWriter.h"

#include "Platform/X11/XcbConnection.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A PutImage request's own bytes before its data.
constexpr std::uint32_t putImageHeader = 24;

} // namespace

std::unique_ptr<WindowPictureWriter> WindowPictureWriter::open()
{
    std::shared_ptr<XcbConnection> connection = XcbConnection::open();
    if (!connection)
        return nullptr;
    return std::unique_ptr<WindowPictureWriter>(new WindowPictureWriter(std::move(connection)));
}

WindowPictureWriter::WindowPictureWriter(std::shared_ptr<XcbConnection> connection)
    : m_connection(std::move(connection))
{ }

WindowPictureWriter::~WindowPictureWriter()
{
    if (m_context)
        xcb_free_gc(m_connection->get(), m_context);
    xcb_flush(m_connection->get());
}

bool WindowPictureWriter::prepare(quint32 window)
{
    // A refusal is remembered like a success, until a different id comes. Window 0 equals the
    // initial m_window and is refused without a request.
    if (window == m_window)
        return m_ready;
    xcb_connection_t *c = m_connection->get();
    if (m_context)
        xcb_free_gc(c, m_context);
    m_window = window;
    m_context = 0;
    // Cleared before the checks, so that each early return below leaves the window refused.
    m_ready = false;
    if (!m_connection->imageIsLsbFirst())
        return false;
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry || m_connection->bitsPerPixel(geometry->depth) != 32)
        return false;
    m_depth = geometry->depth;
    m_context = xcb_generate_id(c);
    if (XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_create_gc_checked(c, m_context, window, 0, nullptr)));
        error) {
        // The server made no context under this id, so neither the next prepare() nor the
        // destructor may free it.
        m_context = 0;
        return false;
    }
    m_ready = true;
    return true;
}

bool WindowPictureWriter::write(quint32 window, const QImage &picture)
{
    if (m_connection->hasError() || picture.isNull() || picture.depth() != 32 || !prepare(window))
        return false;
    xcb_connection_t *c = m_connection->get();
    const auto stride = std::uint32_t(picture.bytesPerLine());
    // Big pictures go in bands that each fit the server's largest request.
    const std::uint32_t largest = xcb_get_maximum_request_length(c) * 4;
    // With a limit of 262140 bytes and a 1920 pixel wide picture (stride 7680), 34 rows fit, so
    // 1080 rows take 31 full bands and one of 26.
    const int rows = int(std::max<std::uint32_t>(1, (largest - putImageHeader) / stride));
    for (int y = 0; y < picture.height(); y += rows) {
        const int band = std::min(rows, picture.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, m_context, std::uint16_t(picture.width()),
            std::uint16_t(band), 0, std::int16_t(y), 0, m_depth, std::uint32_t(band) * stride,
            picture.constScanLine(y));
    }
    xcb_flush(c);
    // Errors of unchecked requests land in the event queue, which would otherwise grow. Polling
    // does not wait, so an error from this picture may only be dropped at a later write.
    drain();
    return !m_connection->hasError();
}

void WindowPictureWriter::drain()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection->get()))
        std::free(event);
}
