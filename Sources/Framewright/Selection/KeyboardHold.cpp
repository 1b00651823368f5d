/*
 * Takes the keyboard for one widget, trying again on a timer while the grab fails. take makes the
 * first attempt at once; release, which the destructor also calls, stops the timer and gives the
 * keyboard back.
 */
#include "Framewright/Selection/KeyboardHold.h"

#include "Platform/Capture/CapturePlatform.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int retryMilliseconds = 50;
constexpr int tries = 100; // 5 s: long enough for a shortcut to be let go

} // namespace

KeyboardHold::KeyboardHold(QWidget *receiver, CapturePlatform *platform, QObject *parent)
    : QObject(parent), m_receiver(receiver), m_platform(platform)
{
    m_retry = new QTimer(this);
    m_retry->setInterval(retryMilliseconds);
    connect(m_retry, &QTimer::timeout, this, [this] {
        // The order counts: an unwanted hold is not tried, and only a failed attempt adds to
        // m_tries.
        if (!m_wants || tryGrab() || ++m_tries >= tries)
            m_retry->stop();
    });
}

KeyboardHold::~KeyboardHold()
{
    release();
}

bool KeyboardHold::onDisplay() const
{
    return m_platform && m_platform->windowsOnDisplay();
}

bool KeyboardHold::tryGrab()
{
    if (!m_receiver || !m_receiver->isVisible())
        return false;
    QWindow *window = m_receiver->window()->windowHandle();
    if (!window)
        return false;
    // Without windows on a display the hold counts as taken, so no retry starts.
    if (!onDisplay())
        return m_holds = true;
    m_receiver->grabKeyboard();
    // grabKeyboard steers keys within the program; the result of the window's grab alone decides
    // whether to retry.
    m_holds = window->setKeyboardGrabEnabled(true);
    return m_holds;
}

void KeyboardHold::take()
{
    m_wants = true;
    m_tries = 0;
    if (!tryGrab())
        m_retry->start();
}

void KeyboardHold::release()
{
    m_wants = false;
    m_retry->stop();
    // Another widget may have grabbed the keyboard since, and its grab must stay.
    if (m_receiver && QWidget::keyboardGrabber() == m_receiver)
        m_receiver->releaseKeyboard();
    if (m_holds && m_receiver && onDisplay()) {
        if (QWindow *window = m_receiver->window()->windowHandle())
            window->setKeyboardGrabEnabled(false);
    }
    m_holds = false;
}
