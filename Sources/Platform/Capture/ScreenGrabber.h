#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

#include <optional>

// Why a grab gave no picture.
enum class GrabError {
    None,
    NoDisplay, // no X server could be reached
    ServerGone, // the connection broke
    OutsideScreen, // the area does not overlap the root window
    UnsupportedFormat,
    WindowGone,
    WindowNotViewable,
    NoBackground, // the desktop sets no background picture
    Failed,
};

struct GrabResult
{
    QImage image;
    GrabError error = GrabError::None;
    QRect area; // root coordinates (device pixels) that the image shows
    bool composited = false; // a window grab shows the window's own pixels rather than what covers it

    bool ok() const { return error == GrabError::None && !image.isNull(); }
    static GrabResult failure(GrabError e)
    {
        GrabResult r;
        r.error = e;
        return r;
    }
};

// Stills straight from the X server, in device pixels and root coordinates. Implementations are
// thread-safe; tests replace them with fakes.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;

    // What the screen shows in `area`; parts outside the root window are black.
    virtual GrabResult grabArea(const QRect &area, bool withCursor) = 0;
    // Several areas at one moment: nothing on screen changes between them.
    virtual QList<GrabResult> grabAreasTogether(const QList<QRect> &areas, bool withCursor) = 0;
    // A top-level window (a client window id; its frame is included) by its own pixels where a
    // compositor keeps them, otherwise what the screen shows over the window's frame.
    virtual GrabResult grabWindow(quint32 window, bool withCursor) = 0;
    // Whether grabWindow reads a window's own pixels now, whatever covers it.
    virtual bool readsCoveredWindows() { return false; }
    // The desktop's background picture (the root pixmap that desktops publish) under `area`.
    virtual GrabResult grabDesktopBackground(const QRect &area) = 0;
    // Where a top-level window (its frame included) is on screen, root coordinates; nothing when it is
    // gone or not shown.
    virtual std::optional<QRect> windowFrame(quint32 window) = 0;
    // A stream of grabs of `area` (a recording) holds up to `framesHeld` stills at once, usually
    // `framesReady`. A grabber whose stills carry buffers of its own keeps up to `framesHeld` of them
    // for reuse and makes `framesReady` now, so that the stream's grabs do not wait for buffers to be
    // made. Blocks while it makes them.
    virtual void prepareStream(const QRect &area, int framesHeld, int framesReady)
    {
        Q_UNUSED(area);
        Q_UNUSED(framesHeld);
        Q_UNUSED(framesReady);
    }
    // One buffer for grabs of `area` beside the one a grab would take now, so that two grabs held at
    // once find both ready. A grabber whose stills carry buffers of its own has the server write a new
    // one a strip at a time, pausing between strips: writing a buffer's pages the first time keeps the
    // server from every client meanwhile, for tens of milliseconds on some machines. Blocks while it
    // writes; keeps the buffer only while more than one idle buffer is kept (prepareStream).
    virtual void prepareSpareBuffer(const QRect &area) { Q_UNUSED(area); }
    struct ShownFrame
    {
        QRect frame;
        // The part of the frame that the screen shows: what opaque windows in front of it cover is not.
        QRegion uncovered;
    };
    // The frames of several windows and what of each the screen shows; those gone or not shown are
    // left out. The windows of the list do not count as covering one another: they are the ones about
    // to be hidden together. A grabber that cannot tell what covers a window counts it uncovered; one
    // that can ask for them together answers in fewer trips to the server than one at a time.
    virtual QHash<quint32, ShownFrame> shownFrames(const QList<quint32> &windows)
    {
        QHash<quint32, ShownFrame> shown;
        for (const quint32 window : windows) {
            if (const std::optional<QRect> frame = windowFrame(window))
                shown.insert(window, { *frame, QRegion(*frame) });
        }
        return shown;
    }
};
