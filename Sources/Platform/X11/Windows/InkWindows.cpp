#include "Platform/X11/Windows/InkWindows.h"

#include "Platform/X11/QtConnection.h"
#include "Platform/X11/XcbConnection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <xcb/shape.h>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

struct InkWindows::Life
{
    QMutex lock;
    bool closed = false;
    // The connection the windows live on, once they are all up; closing it takes them away.
    std::shared_ptr<XcbConnection> connection;
};

namespace {

struct Drawing
{
    uint8_t depth = 0;
    xcb_visualid_t visual = 0;
    xcb_colormap_t colormap = 0;
};

// A 32-bit visual with alpha where the server has one, so that a compositor blends the ink's soft
// edges; otherwise the screen's own visual, which shows the premultiplied colours as they are.
std::optional<Drawing> drawing(XcbConnection &x)
{
    const xcb_screen_t *screen = x.screen();
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR || x.bitsPerPixel(32) != 32)
                continue;
            Drawing found { 32, v.data->visual_id, xcb_generate_id(x.get()) };
            xcb_create_colormap(x.get(), XCB_COLORMAP_ALLOC_NONE, found.colormap, screen->root, found.visual);
            return found;
        }
    }
    if (x.bitsPerPixel(screen->root_depth) != 32 || screen->root_depth < 24)
        return std::nullopt;
    return Drawing { screen->root_depth, screen->root_visual, screen->default_colormap };
}

// Premultiplied ARGB in the server's byte order: a depth-32 visual takes it as it is, and a depth-24
// one ignores the top byte.
QImage serverPixels(const QImage &pixels, const XcbConnection &x)
{
    QImage image = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!x.imageIsLsbFirst()) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            std::transform(line, line + image.width(), line, [](quint32 pixel) { return qbswap(pixel); });
        }
    }
    return image;
}

// The image as a pixmap, sent a band of rows at a time within the server's largest request.
xcb_pixmap_t upload(XcbConnection &x, const Drawing &drawing, const QImage &image)
{
    xcb_connection_t *c = x.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, drawing.depth, pixmap, x.root(), uint16_t(image.width()), uint16_t(image.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const qsizetype stride = image.bytesPerLine();
    const qsizetype largest = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerRequest = int(std::max<qsizetype>(1, largest / stride));
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(image.width()), uint16_t(rows), 0, int16_t(y),
            0, drawing.depth, uint32_t(stride * rows), image.constScanLine(y));
    }
    xcb_free_gc(c, gc);
    return pixmap;
}

void setText(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const QByteArray &text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(text.size()), text.constData());
}

// The window's name, owner and class, as Qt writes them for its own windows.
void describe(XcbConnection &x, xcb_window_t window, const QString &title)
{
    xcb_connection_t *c = x.get();
    const QByteArray name = title.toUtf8();
    setText(c, window, XCB_ATOM_WM_NAME, x.atom("UTF8_STRING"), name);
    setText(c, window, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), name);
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // EWMH asks for the machine beside the pid, so that a pid is only read on its own host.
    setText(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, QSysInfo::machineHostName().toLocal8Bit());
    QString className = QCoreApplication::applicationName();
    if (!className.isEmpty())
        className[0] = className[0].toUpper();
    const QByteArray wmClass = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit() + '\0'
        + className.toLocal8Bit() + '\0';
    setText(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
}

void shape(xcb_connection_t *c, xcb_window_t window, const QRegion &region)
{
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(size_t(region.rectCount()));
    for (const QRect &r : region)
        rects.push_back({ int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()) });
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
        uint32_t(rects.size()), rects.data());
    // No input shape at all: every click goes to whatever lies beneath.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr);
}

QList<quint32> showPieces(XcbConnection &x, const QList<InkWindows::Piece> &pieces, const QString &title)
{
    xcb_connection_t *c = x.get();
    const xcb_query_extension_reply_t *shapeExtension = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shapeExtension || !shapeExtension->present)
        return {};
    const std::optional<Drawing> how = drawing(x);
    if (!how)
        return {};
    QList<quint32> windows;
    for (const InkWindows::Piece &piece : pieces) {
        if (piece.geometry.isEmpty() || piece.shape.isEmpty() || piece.pixels.size() != piece.geometry.size())
            continue;
        const xcb_pixmap_t background = upload(x, *how, serverPixels(piece.pixels, x));
        const xcb_window_t window = xcb_generate_id(c);
        // In the order of their mask bits.
        const uint32_t values[] = { background, 0, 1, how->colormap };
        xcb_create_window(c, how->depth, window, x.root(), int16_t(piece.geometry.x()), int16_t(piece.geometry.y()),
            uint16_t(piece.geometry.width()), uint16_t(piece.geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            how->visual, XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        // The window keeps what it needs of the pixmap.
        xcb_free_pixmap(c, background);
        describe(x, window, title);
        shape(c, window, piece.shape);
        windows.append(window);
    }
    for (const quint32 window : std::as_const(windows))
        xcb_map_window(c, window);
    // Once the server answers, it has mapped them all.
    XcbReply<xcb_get_input_focus_reply_t> synced(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!synced || x.hasError())
        return {};
    return windows;
}

} // namespace

InkWindows::InkWindows(std::function<QList<Piece>()> make, const QString &title) : m_life(std::make_shared<Life>())
{
    // Not beside an offscreen program's windows either, which show nowhere.
    if (!QtConnection::isX11()) {
        m_shown = QtFuture::makeReadyFuture(QList<quint32>());
        return;
    }
    m_shown = QtConcurrent::run([life = m_life, make = std::move(make), title]() -> QList<quint32> {
        const QList<Piece> pieces = make();
        {
            QMutexLocker lock(&life->lock);
            if (life->closed)
                return {};
        }
        std::shared_ptr<XcbConnection> x = XcbConnection::open();
        if (!x)
            return {};
        const QList<quint32> windows = showPieces(*x, pieces, title);
        QMutexLocker lock(&life->lock);
        // Closed meanwhile: the connection, and every window on it, goes as this returns.
        if (life->closed)
            return {};
        life->connection = std::move(x);
        return windows;
    });
}

InkWindows::~InkWindows()
{
    std::shared_ptr<XcbConnection> connection;
    {
        QMutexLocker lock(&m_life->lock);
        m_life->closed = true;
        connection = std::move(m_life->connection);
    }
    // Closing a connection only hands the socket back, and the server destroys everything the
    // connection made as soon as it notices.
    connection.reset();
}
