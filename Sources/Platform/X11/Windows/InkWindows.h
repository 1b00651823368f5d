#pragma once

#include <QFuture>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <memory>

// Windows that only show pixels, for marks drawn round something on the screen (the outline round a
// recorded or scrolled area). Each piece is a window at a place of the root window, painted once,
// shaped to the pixels it shows and letting every click through to what lies beneath.
//
// They are made on a worker thread, over a connection to the X server of their own, and the server
// draws them by itself from then on (each window's background is its image): showing them never
// waits on the server from the GUI thread, which matters because they come up just as the server is
// busiest, repainting what a selection overlay uncovered. A window of Qt's would cost the GUI thread
// several round trips to make, map and first paint.
//
// They are override-redirect: the window manager neither frames, moves, focuses nor lists them, and
// they stay above the ordinary windows on every workspace. Each carries a title, the program's pid
// and its class, so that it can be told apart like any other window of the program.
class InkWindows
{
public:
    struct Piece
    {
        QRect geometry; // root coordinates, device pixels
        QImage pixels; // the geometry's size; premultiplied ARGB
        QRegion shape; // the pixels the window shows, in its own coordinates
    };

    // Starts making the pieces with `make` (on the worker thread, so that painting them is no work of
    // the caller's thread either) and showing them, titled `title`. Nothing shows where the program
    // does not run on X11, nor on a server lacking the SHAPE extension or 32-bit pixels, since the
    // pieces could not be shown as painted there.
    InkWindows(std::function<QList<Piece>()> make, const QString &title);
    // Takes the windows off the screen at once (the server drops them with the connection). Windows
    // still being made are dropped as soon as they are.
    ~InkWindows();
    InkWindows(const InkWindows &) = delete;
    InkWindows &operator=(const InkWindows &) = delete;

    // The X window ids of the pieces, once the server has mapped them all; empty where nothing
    // showed or the windows were closed first.
    QFuture<QList<quint32>> shown() const { return m_shown; }

private:
    struct Life;
    std::shared_ptr<Life> m_life;
    QFuture<QList<quint32>> m_shown;
};
