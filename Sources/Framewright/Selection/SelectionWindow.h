#pragma once

#include <QWidget>

class CapturePlatform;
class KeyboardHold;
class QScreen;
class SelectionView;

// The window that covers one display while an area is being chosen. The display cannot leave our windows
// out of a screen grab and has no translucency without a compositor, so the window is opaque and shows
// the display's still taken before it was mapped. It bypasses the window manager (which would
// otherwise place and size it, or give it 640 × 480 when none runs) and takes its geometry from the
// screen. The keyboard is grabbed for the window that has the pointer, so that Escape, the arrows and
// Return reach the overlay while another application keeps the focus.
class SelectionWindow : public QWidget
{
    Q_OBJECT

public:
    // `platform` holds the keyboard for the view and outlives the window.
    SelectionWindow(quint32 displayID, SelectionView *view, CapturePlatform &platform);
    ~SelectionWindow() override;

    SelectionView *selectionView() const { return m_view; }
    quint32 displayID() const { return m_displayID; }

    // Makes the window for the screen's geometry (Qt coordinates) without showing it, and readies its
    // backing store's memory meanwhile, so that it is ready by the time the still is.
    void prepare(QScreen *screen, const QRect &geometry);
    // Covers the screen's geometry and shows the window above everything.
    void present(QScreen *screen, const QRect &geometry);
    // Grabs the keyboard for this window's view; a grab held by another client (a hot key still
    // down) is tried again for a while.
    void takeKeyboard();
    void releaseKeyboardGrab();
    bool holdsKeyboard() const;

private:
    quint32 m_displayID = 0;
    SelectionView *m_view = nullptr;
    KeyboardHold *m_keyboard = nullptr;
    bool m_prepared = false;
};
