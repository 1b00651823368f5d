#include "Platform/X11/Capture/XcbScreenGrabber.h"

#include "Platform/X11/Capture/ShmSegmentPool.h"
#include "Platform/X11/XcbConnection.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

namespace {

// What a QImage wrapping a segment hands back when it is released.
struct SegmentHold
{
    std::shared_ptr<ShmSegmentPool> pool;
    ShmSegmentPool::Segment *segment;
};

void releaseSegment(void *info)
{
    auto *hold = static_cast<SegmentHold *>(info);
    hold->pool->release(hold->segment);
    delete hold;
}

void freeReply(void *reply)
{
    free(reply);
}

QImage::Format formatFor(const PixelLayout &layout)
{
    return layout.hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// The area inside `full`, padded with black where it reaches beyond what was read.
QImage padded(const QImage &part, const QRect &partArea, const QRect &full)
{
    QImage canvas(full.size(), part.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(part.hasAlphaChannel() ? Qt::transparent : Qt::black);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(partArea.topLeft() - full.topLeft(), part);
    return canvas;
}

} // namespace

std::unique_ptr<XcbScreenGrabber> XcbScreenGrabber::create(Transport transport, const QByteArray &displayName)
{
    return create(XcbConnection::open(displayName), transport);
}

std::unique_ptr<XcbScreenGrabber> XcbScreenGrabber::create(std::shared_ptr<XcbConnection> x, Transport transport)
{
    if (!x || x->hasError())
        return nullptr;
    std::unique_ptr<XcbScreenGrabber> grabber(new XcbScreenGrabber(x));
    xcb_connection_t *c = x->get();

    const xcb_screen_t *screen = x->screen();
    grabber->m_rootLayout = grabber->layoutForDepth(screen->root_depth, screen->root_visual);

    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        XcbReply<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        grabber->m_xfixes = v && v->major_version >= 1;
    }
    const xcb_query_extension_reply_t *composite = xcb_get_extension_data(c, &xcb_composite_id);
    if (composite && composite->present) {
        XcbReply<xcb_composite_query_version_reply_t> v(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        grabber->m_composite = v && (v->major_version > 0 || v->minor_version >= 2);
    }
    if (transport == Transport::Automatic)
        grabber->m_shm = ShmSegmentPool::create(x);
    return grabber;
}

XcbScreenGrabber::XcbScreenGrabber(std::shared_ptr<XcbConnection> connection) : m_x(std::move(connection))
{ }

XcbScreenGrabber::~XcbScreenGrabber() = default;

QRect XcbScreenGrabber::rootGeometry() const
{
    return QRect(0, 0, m_x->screen()->width_in_pixels, m_x->screen()->height_in_pixels);
}

PixelLayout XcbScreenGrabber::layoutForDepth(int depth, quint32 visualId) const
{
    PixelLayout layout;
    layout.depth = depth;
    layout.bitsPerPixel = m_x->bitsPerPixel(uint8_t(depth));
    layout.lsbFirst = m_x->imageIsLsbFirst();
    uint8_t visualDepth = 0;
    const xcb_visualtype_t *visual = visualId ? m_x->visual(visualId, &visualDepth) : nullptr;
    if (!visual && depth == m_x->screen()->root_depth)
        visual = m_x->visual(m_x->screen()->root_visual);
    if (visual) {
        layout.redMask = visual->red_mask;
        layout.greenMask = visual->green_mask;
        layout.blueMask = visual->blue_mask;
    }
    return layout;
}

CursorImage XcbScreenGrabber::cursor()
{
    CursorImage result;
    if (!m_xfixes)
        return result;
    xcb_connection_t *c = m_x->get();
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!reply || reply->width == 0 || reply->height == 0)
        return result;
    const int length = xcb_xfixes_get_cursor_image_cursor_image_length(reply.get());
    if (length < int(reply->width) * int(reply->height))
        return result;
    // XFixes hands the pointer over as premultiplied ARGB, one 32-bit value a pixel.
    QImage image(reply->width, reply->height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return result;
    const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), pixels + qsizetype(y) * reply->width, size_t(reply->width) * 4);
    result.image = image;
    result.hotspot = QPoint(reply->xhot, reply->yhot);
    result.position = QPoint(reply->x, reply->y);
    return result;
}

GrabResult XcbScreenGrabber::readDrawable(quint32 drawable, const QRect &rect, const PixelLayout &layout)
{
    if (m_x->hasError())
        return GrabResult::failure(GrabError::ServerGone);
    if (layout.bitsPerPixel <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return GrabResult::failure(GrabError::UnsupportedFormat);
    xcb_connection_t *c = m_x->get();
    const int width = rect.width(), height = rect.height();
    const int bytesPerLine = layout.bytesPerLine(width);
    const size_t bytes = size_t(bytesPerLine) * size_t(height);

    auto failure = [this](xcb_generic_error_t *error) {
        GrabResult r;
        if (m_x->hasError()) {
            r.error = GrabError::ServerGone;
        } else if (error
            && (error->error_code == XCB_DRAWABLE || error->error_code == XCB_WINDOW
                || error->error_code == XCB_PIXMAP)) {
            r.error = GrabError::WindowGone;
        } else if (error && error->error_code == XCB_MATCH) {
            r.error = GrabError::OutsideScreen;
        } else {
            r.error = GrabError::Failed;
        }
        free(error);
        return r;
    };

    GrabResult result;
    result.area = rect;
    if (m_shm) {
        if (ShmSegmentPool::Segment *segment = m_shm->acquire(bytes)) {
            xcb_generic_error_t *error = nullptr;
            XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c,
                xcb_shm_get_image(c, drawable, int16_t(rect.x()), int16_t(rect.y()), uint16_t(width), uint16_t(height),
                    ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id, 0),
                &error));
            if (!reply) {
                m_shm->release(segment);
                return failure(error);
            }
            if (layout.matchesQImage()) {
                if (!layout.hasAlpha())
                    PixelConversion::makeOpaque(segment->address, width, height, bytesPerLine);
                result.image = QImage(segment->address, width, height, bytesPerLine, formatFor(layout), releaseSegment,
                    new SegmentHold { m_shm, segment });
            } else {
                result.image = PixelConversion::convert(segment->address, width, height, bytesPerLine, layout);
                m_shm->release(segment);
                if (result.image.isNull())
                    return GrabResult::failure(GrabError::UnsupportedFormat);
            }
            return result;
        }
    }

    xcb_generic_error_t *error = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y()), uint16_t(width),
            uint16_t(height), ~0u),
        &error);
    if (!reply)
        return failure(error);
    uint8_t *data = xcb_get_image_data(reply);
    if (size_t(xcb_get_image_data_length(reply)) < bytes) {
        free(reply);
        return GrabResult::failure(GrabError::Failed);
    }
    if (layout.matchesQImage()) {
        if (!layout.hasAlpha())
            PixelConversion::makeOpaque(data, width, height, bytesPerLine);
        // The reply's own buffer becomes the image; it is freed with it.
        result.image = QImage(data, width, height, bytesPerLine, formatFor(layout), freeReply, reply);
    } else {
        result.image = PixelConversion::convert(data, width, height, bytesPerLine, layout);
        free(reply);
        if (result.image.isNull())
            return GrabResult::failure(GrabError::UnsupportedFormat);
    }
    return result;
}

GrabResult XcbScreenGrabber::grabAreaLocked(const QRect &area, bool withCursor)
{
    if (m_x->hasError())
        return GrabResult::failure(GrabError::ServerGone);
    const QRect clipped = area & rootGeometry();
    if (clipped.isEmpty())
        return GrabResult::failure(GrabError::OutsideScreen);
    GrabResult r = readDrawable(m_x->root(), clipped, m_rootLayout);
    if (!r.ok())
        return r;
    if (clipped != area) {
        r.image = padded(r.image, clipped, area);
        if (r.image.isNull())
            return GrabResult::failure(GrabError::Failed);
    }
    r.area = area;
    if (withCursor)
        drawCursor(r.image, area.topLeft(), cursor());
    return r;
}

GrabResult XcbScreenGrabber::grabArea(const QRect &area, bool withCursor)
{
    QMutexLocker lock(&m_lock);
    return grabAreaLocked(area, withCursor);
}

size_t XcbScreenGrabber::sharedSegments() const
{
    return m_shm ? m_shm->segmentCount() : 0;
}

void XcbScreenGrabber::prepareStream(const QRect &area, int framesHeld, int framesReady)
{
    if (!m_shm)
        return;
    m_shm->setIdleKept(framesHeld);
    // Grabs held together each take a segment of their own, which the server writes once; when
    // they are dropped the pool keeps them, memory already in place on both sides.
    std::vector<GrabResult> held;
    for (int i = 0; i < framesReady; ++i)
        held.push_back(grabArea(area, false));
}

void XcbScreenGrabber::prepareSpareBuffer(const QRect &area)
{
    if (!m_shm)
        return;
    const QRect clipped = area & rootGeometry();
    if (clipped.isEmpty() || m_rootLayout.bitsPerPixel <= 0)
        return;
    const int bytesPerLine = m_rootLayout.bytesPerLine(clipped.width());
    const size_t bytes = size_t(bytesPerLine) * size_t(clipped.height());
    // The buffer a grab would take now is held while the spare is asked for, so the spare is another.
    const size_t before = m_shm->segmentCount();
    ShmSegmentPool::Segment *first = m_shm->acquire(bytes);
    ShmSegmentPool::Segment *spare = first ? m_shm->acquire(bytes) : nullptr;
    if (spare && m_shm->segmentCount() > before) {
        // About half a megabyte a strip: a millisecond or two of the server's time where a page's
        // first write is slow, and the other clients' requests go between the strips.
        constexpr size_t stripBytes = 512 * 1024;
        const int rows = int(std::max<size_t>(1, stripBytes / size_t(bytesPerLine)));
        xcb_connection_t *c = m_x->get();
        for (int top = 0; top < clipped.height() && !m_x->hasError(); top += rows) {
            const int height = std::min(rows, clipped.height() - top);
            {
                QMutexLocker lock(&m_lock);
                xcb_generic_error_t *error = nullptr;
                XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c,
                    xcb_shm_get_image(c, m_x->root(), int16_t(clipped.x()), int16_t(clipped.y() + top),
                        uint16_t(clipped.width()), uint16_t(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, spare->id,
                        uint32_t(size_t(top) * size_t(bytesPerLine))),
                    &error));
                free(error);
                if (!reply)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
    if (spare)
        m_shm->release(spare);
    if (first)
        m_shm->release(first);
}

QList<GrabResult> XcbScreenGrabber::grabAreasTogether(const QList<QRect> &areas, bool withCursor)
{
    QMutexLocker lock(&m_lock);
    xcb_connection_t *c = m_x->get();
    // Nothing else draws while the server is ours, so the stills show one moment.
    xcb_grab_server(c);
    QList<GrabResult> results;
    for (const QRect &area : areas)
        results.append(grabAreaLocked(area, false));
    const CursorImage pointer = withCursor ? cursor() : CursorImage {};
    xcb_ungrab_server(c);
    xcb_flush(c);
    for (GrabResult &r : results) {
        if (r.ok())
            drawCursor(r.image, r.area.topLeft(), pointer);
    }
    return results;
}

quint32 XcbScreenGrabber::topLevelOf(quint32 window, bool *gone)
{
    xcb_connection_t *c = m_x->get();
    xcb_window_t current = window;
    // Walk up to the child of the root: the window manager's frame, or the window itself.
    for (int depth = 0; depth < 64; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree) {
            *gone = true;
            return 0;
        }
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
    *gone = true;
    return 0;
}

std::optional<XcbScreenGrabber::TopLevel> XcbScreenGrabber::topLevelFrame(quint32 window)
{
    bool gone = false;
    const xcb_window_t top = topLevelOf(window, &gone);
    if (gone)
        return std::nullopt;
    xcb_connection_t *c = m_x->get();
    const auto attributesCookie = xcb_get_window_attributes(c, top);
    const auto geometryCookie = xcb_get_geometry(c, top);
    const auto positionCookie = xcb_translate_coordinates(c, top, m_x->root(), 0, 0);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(c, positionCookie, nullptr));
    if (!attributes || !geometry || !position)
        return std::nullopt;
    const int border = geometry->border_width;
    TopLevel t;
    t.id = top;
    t.frame = QRect(position->dst_x - border, position->dst_y - border, geometry->width + 2 * border,
        geometry->height + 2 * border);
    t.visual = attributes->visual;
    t.depth = geometry->depth;
    t.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    return t;
}

std::optional<QRect> XcbScreenGrabber::windowFrame(quint32 window)
{
    QMutexLocker lock(&m_lock);
    if (m_x->hasError())
        return std::nullopt;
    const auto top = topLevelFrame(window);
    if (!top || !top->viewable)
        return std::nullopt;
    return top->frame;
}

QHash<quint32, XcbScreenGrabber::PlacedTop> XcbScreenGrabber::placedTopsLocked(const QList<quint32> &windows)
{
    QHash<quint32, PlacedTop> frames;
    if (m_x->hasError() || windows.isEmpty())
        return frames;
    xcb_connection_t *c = m_x->get();
    // Every window climbs towards the root one level per trip, all of them in the same trip.
    QList<xcb_window_t> current(windows.begin(), windows.end());
    QList<bool> settled(windows.size(), false);
    QList<bool> gone(windows.size(), false);
    for (int depth = 0; depth < 64; ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies(size_t(windows.size()));
        bool asked = false;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (!settled[i] && !gone[i]) {
                cookies[size_t(i)] = xcb_query_tree(c, current[i]);
                asked = true;
            }
        }
        if (!asked)
            break;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (settled[i] || gone[i])
                continue;
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookies[size_t(i)], nullptr));
            if (!tree)
                gone[i] = true;
            else if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                settled[i] = true;
            else
                current[i] = tree->parent;
        }
    }
    struct Asked
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
    };
    std::vector<Asked> asked(size_t(windows.size()));
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (settled[i])
            asked[size_t(i)] = { xcb_get_window_attributes(c, current[i]), xcb_get_geometry(c, current[i]),
                xcb_translate_coordinates(c, current[i], m_x->root(), 0, 0) };
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (!settled[i])
            continue;
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, asked[size_t(i)].attributes, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, asked[size_t(i)].geometry, nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> position(
            xcb_translate_coordinates_reply(c, asked[size_t(i)].position, nullptr));
        if (!attributes || !geometry || !position || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const int border = geometry->border_width;
        frames.insert(windows[i],
            { current[i],
                QRect(position->dst_x - border, position->dst_y - border, geometry->width + 2 * border,
                    geometry->height + 2 * border) });
    }
    return frames;
}

QHash<quint32, ScreenGrabber::ShownFrame> XcbScreenGrabber::shownFrames(const QList<quint32> &windows)
{
    QMutexLocker lock(&m_lock);
    QHash<quint32, ShownFrame> shown;
    const QHash<quint32, PlacedTop> tops = placedTopsLocked(windows);
    QSet<quint32> topIDs;
    for (const PlacedTop &top : tops)
        topIDs.insert(top.top);
    const QHash<quint32, QRegion> covered = coveredLocked(topIDs);
    for (auto it = tops.begin(); it != tops.end(); ++it)
        shown.insert(it.key(), { it->frame, QRegion(it->frame).subtracted(covered.value(it->top)) });
    return shown;
}

QHash<quint32, QRegion> XcbScreenGrabber::coveredLocked(const QSet<quint32> &tops)
{
    QHash<quint32, QRegion> covered;
    // A compositor may draw a window in front partly see-through: only without one does a window in
    // front hide what lies behind it.
    if (tops.isEmpty() || m_x->hasError() || m_x->compositorRunning())
        return covered;
    xcb_connection_t *c = m_x->get();
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_x->root()), nullptr));
    if (!tree)
        return covered;
    // Bottom to top.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int lowest = count;
    for (int i = 0; i < count; ++i) {
        if (tops.contains(children[i])) {
            lowest = i;
            break;
        }
    }
    struct Asked
    {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_shape_query_extents_cookie_t shape;
    };
    const xcb_query_extension_reply_t *shapeExtension = xcb_get_extension_data(c, &xcb_shape_id);
    const bool shapes = shapeExtension && shapeExtension->present;
    std::vector<Asked> asked;
    for (int i = lowest + 1; i < count; ++i) {
        if (!tops.contains(children[i]))
            asked.push_back({ children[i], xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i]),
                shapes ? xcb_shape_query_extents(c, children[i]) : xcb_shape_query_extents_cookie_t {} });
    }
    // What each window in front covers, in stacking order, read before any answer so that they come
    // back in one trip.
    std::vector<std::pair<xcb_window_t, QRect>> covers;
    for (const Asked &window : asked) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, window.attributes, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, window.geometry, nullptr));
        XcbReply<xcb_shape_query_extents_reply_t> shape(
            shapes ? xcb_shape_query_extents_reply(c, window.shape, nullptr) : nullptr);
        // A shaped window covers less than its box: it is let be rather than traced.
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || (shape && shape->bounding_shaped))
            covers.push_back({ window.window, QRect() });
        else
            covers.push_back({ window.window,
                QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                    geometry->height + 2 * geometry->border_width) });
    }
    // Each top is covered by what lies in front of it: the windows after it in the stacking order.
    QRegion inFront;
    for (int i = count - 1, next = int(covers.size()) - 1; i >= lowest; --i) {
        if (tops.contains(children[i])) {
            covered.insert(children[i], inFront);
            continue;
        }
        if (next >= 0 && covers[size_t(next)].first == children[i]) {
            inFront += covers[size_t(next)].second;
            --next;
        }
    }
    return covered;
}

GrabResult XcbScreenGrabber::grabWindow(quint32 window, bool withCursor)
{
    QMutexLocker lock(&m_lock);
    if (m_x->hasError())
        return GrabResult::failure(GrabError::ServerGone);
    const auto top = topLevelFrame(window);
    if (!top)
        return GrabResult::failure(m_x->hasError() ? GrabError::ServerGone : GrabError::WindowGone);
    if (!top->viewable)
        return GrabResult::failure(GrabError::WindowNotViewable);

    xcb_connection_t *c = m_x->get();
    const QRect frame = top->frame;
    GrabResult result;
    if (m_composite && m_x->compositorRunning()) {
        // The compositor keeps the window's own pixels, whatever covers it.
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_generic_error_t *error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, top->id, pixmap));
        if (!error) {
            const PixelLayout layout = layoutForDepth(top->depth, top->visual);
            result = readDrawable(pixmap, QRect(QPoint(0, 0), frame.size()), layout);
            xcb_free_pixmap(c, pixmap);
            result.composited = result.ok();
        }
        free(error);
    }
    if (!result.composited) {
        result = grabAreaLocked(frame, false);
        if (!result.ok())
            return result;
    }
    result.area = frame;
    if (withCursor)
        drawCursor(result.image, frame.topLeft(), cursor());
    return result;
}

bool XcbScreenGrabber::readsCoveredWindows()
{
    QMutexLocker lock(&m_lock);
    return !m_x->hasError() && m_composite && m_x->compositorRunning();
}

GrabResult XcbScreenGrabber::grabDesktopBackground(const QRect &area)
{
    QMutexLocker lock(&m_lock);
    if (m_x->hasError())
        return GrabResult::failure(GrabError::ServerGone);
    xcb_connection_t *c = m_x->get();
    xcb_pixmap_t pixmap = XCB_PIXMAP_NONE;
    for (const char *name : { "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" }) {
        const auto values
            = XcbProperty::cardinals(c, XcbProperty::request(c, m_x->root(), m_x->atom(name), XCB_ATOM_PIXMAP));
        if (!values.empty() && values.front() != XCB_PIXMAP_NONE) {
            pixmap = values.front();
            break;
        }
    }
    if (pixmap == XCB_PIXMAP_NONE)
        return GrabResult::failure(GrabError::NoBackground);
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    if (!geometry)
        return GrabResult::failure(GrabError::NoBackground);
    const QRect clipped = area & QRect(0, 0, geometry->width, geometry->height);
    if (clipped.isEmpty())
        return GrabResult::failure(GrabError::NoBackground);
    const PixelLayout layout
        = geometry->depth == m_rootLayout.depth ? m_rootLayout : layoutForDepth(geometry->depth, 0);
    GrabResult r = readDrawable(pixmap, clipped, layout);
    if (!r.ok())
        return r.error == GrabError::WindowGone ? GrabResult::failure(GrabError::NoBackground) : r;
    if (clipped != area)
        r.image = padded(r.image, clipped, area);
    r.area = area;
    return r;
}
