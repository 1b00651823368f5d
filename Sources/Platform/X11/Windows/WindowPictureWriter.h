#pragma once

#include <QImage>

#include <memory>

class XcbConnection;

// Writes pictures straight into an X window over a connection of its own, past the toolkit's
// backing store. Meant for a window whose whole content is a live picture replaced many times a
// second (a camera): each picture is then a few image requests from the thread that made it, where a
// repaint would cost the GUI thread a paint, a wait for the server and a flush.
//
// One thread at a time. The window must be of the picture's pixel size; the toolkit still paints it
// whenever it is exposed or resized.
class WindowPictureWriter
{
public:
    // Nothing when no X server answers.
    static std::unique_ptr<WindowPictureWriter> open();
    ~WindowPictureWriter();

    // Writes a 32-bit picture (RGB32 or premultiplied ARGB32) at the window's origin. False when it
    // could not: the window is gone or of a depth the picture does not fit, or the server takes
    // images in another byte order. A window is checked once, at its first picture.
    bool write(quint32 window, const QImage &picture);

private:
    explicit WindowPictureWriter(std::shared_ptr<XcbConnection> connection);
    bool prepare(quint32 window);
    // Reads and drops what the server sent back (errors of writes to a window that has just gone).
    void drain();

    std::shared_ptr<XcbConnection> m_connection;
    quint32 m_window = 0;
    quint32 m_context = 0;
    quint8 m_depth = 0;
    bool m_ready = false;
};
