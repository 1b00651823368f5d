#include "Framewright/Selection/SelectionWindow.h"

#include "Framewright/Selection/SelectionView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int grabRetryMilliseconds = 50;
constexpr int grabTries = 100; // 5 s: long enough for a shortcut to be let go

} // namespace

SelectionWindow::SelectionWindow(quint32 displayID, SelectionView *view)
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
    m_grabRetry = new QTimer(this);
    m_grabRetry->setInterval(grabRetryMilliseconds);
    connect(m_grabRetry, &QTimer::timeout, this, [this] {
        if (!m_wantsKeyboard || tryGrab() || ++m_grabTries >= grabTries)
            m_grabRetry->stop();
    });
}

SelectionWindow::~SelectionWindow()
{
    releaseKeyboardGrab();
}

void SelectionWindow::present(QScreen *screen, const QRect &geometry)
{
    if (screen) {
        create();
        windowHandle()->setScreen(screen);
    }
    setGeometry(geometry);
    m_view->setFixedSize(geometry.size());
    show();
    raise();
}

bool SelectionWindow::tryGrab()
{
    if (!isVisible() || !windowHandle())
        return false;
    // Only X11 has a keyboard to grab; elsewhere (the offscreen platform of the tests) keys reach the
    // view directly.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return m_holdsKeyboard = true;
    m_view->grabKeyboard();
    m_holdsKeyboard = windowHandle()->setKeyboardGrabEnabled(true);
    return m_holdsKeyboard;
}

void SelectionWindow::takeKeyboard()
{
    m_wantsKeyboard = true;
    m_grabTries = 0;
    if (!tryGrab())
        m_grabRetry->start();
}

void SelectionWindow::releaseKeyboardGrab()
{
    m_wantsKeyboard = false;
    m_grabRetry->stop();
    if (QWidget::keyboardGrabber() == m_view)
        m_view->releaseKeyboard();
    if (m_holdsKeyboard && windowHandle() && QGuiApplication::platformName() == QLatin1String("xcb"))
        windowHandle()->setKeyboardGrabEnabled(false);
    m_holdsKeyboard = false;
}
