/*
 * Covers one display with an opaque, frameless window holding the selection view. prepare creates
 * and sizes the window and starts warming its backing store, and present repeats that only when
 * nothing was prepared or the geometry differs. The keyboard calls go through a KeyboardHold made
 * for the view.
 */
#include "Framewright/Selection/SelectionWindow.h"

#include "Framewright/Design/BackingStoreWarmer.h"
#include "Framewright/Selection/KeyboardHold.h"
#include "Framewright/Selection/SelectionView.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

SelectionWindow::SelectionWindow(quint32 displayID, SelectionView *view, CapturePlatform &platform)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::NoDropShadowWindowHint)
    , m_displayID(displayID)
    , m_view(view)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    m_keyboard = new KeyboardHold(view, &platform, this);
}

SelectionWindow::~SelectionWindow()
{
    // The layout made the view a child of this window, so it is still alive here; QWidget's
    // destructor deletes it afterwards.
    releaseKeyboardGrab();
}

void SelectionWindow::prepare(QScreen *screen, const QRect &geometry)
{
    // A new size frees the memory being read.
    BackingStoreWarmer::waitFor(this);
    if (screen) {
        // windowHandle() is null until the native window exists, and create() makes it without
        // mapping it.
        create();
        windowHandle()->setScreen(screen);
    }
    setGeometry(geometry);
    m_view->setFixedSize(geometry.size());
    BackingStoreWarmer::warm(this);
    m_prepared = true;
}

void SelectionWindow::present(QScreen *screen, const QRect &geometry)
{
    if (!m_prepared || this->geometry() != geometry)
        prepare(screen, geometry);
    show();
    raise();
}

bool SelectionWindow::holdsKeyboard() const
{
    return m_keyboard->holds();
}

void SelectionWindow::takeKeyboard()
{
    m_keyboard->take();
}

void SelectionWindow::releaseKeyboardGrab()
{
    m_keyboard->release();
}
