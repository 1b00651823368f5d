/*
 * Keeps a registry of open permission windows by kind, so that asking twice brings the same window
 * forward. show() finds or builds the window, places it if it is hidden and starts its polling;
 * the window's finished signal takes it out again. ensure() is the entry for callers that need a
 * grant before going on, and it ends in show() when the grant is missing.
 */
#include "Framewright/Permissions/PermissionWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

PermissionWindows::PermissionWindows(
    PermissionWindow::GrantCheck isGranted, QObject *parent, PermissionWindow::Session session)
    : QObject(parent), m_isGranted(std::move(isGranted)), m_session(std::move(session))
{ }

// The windows have no parent, so they are deleted here. The registry is emptied first, so a
// handler that removes an entry meanwhile cannot disturb the hash being walked. A window already
// gone reads as null, and deleting null does nothing.
PermissionWindows::~PermissionWindows()
{
    const QHash<PermissionKind, QPointer<PermissionWindow>> windows = std::exchange(m_open, {});
    for (const QPointer<PermissionWindow> &window : windows)
        delete window.data();
}

void PermissionWindows::show(PermissionKind kind)
{
    PermissionWindow *window = this->window(kind);
    if (!window) {
        window = new PermissionWindow(kind, m_isGranted, nullptr, m_session);
        // Forwards at the click instead of copying the function, so an onReopen set later also
        // reaches windows already open.
        window->onReopen = [this] {
            if (onReopen)
                onReopen();
        };
        m_open.insert(kind, window);
        // A closed window leaves the registry at once (it is deleted a little later), so that the
        // next show builds a fresh one instead of showing one on its way out.
        connect(window, &QDialog::finished, this, [this, kind, window] {
            // Compared first so that a late signal from an old window cannot remove a newer one of
            // the same kind.
            if (m_open.value(kind) == window)
                m_open.remove(kind);
        });
        Q_EMIT windowMade(window);
    }
    // A visible window stays where the user put it.
    if (!window->isVisible()) {
        window->adjustSize();
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // On an available area of 1920 by 1040 at the origin, a window of 440 by 500 goes to
            // (740, 270).
            QRect frame(QPoint(), window->sizeHint());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->startWatching();
}

PermissionWindow *PermissionWindows::window(PermissionKind kind) const
{
    return m_open.value(kind).data();
}

QSet<quint32> PermissionWindows::windowIDs(PermissionKind kind) const
{
    const PermissionWindow *window = this->window(kind);
    // Visibility is tested before winId(), because winId() would create a native window that does
    // not exist yet.
    if (!window || !window->isVisible() || window->winId() < 1)
        return {};
    return { quint32(window->winId()) };
}

// beforeWindow may be empty. It runs only when the grant is missing, and before the window
// appears.
bool PermissionWindows::ensure(PermissionKind kind, const std::function<void()> &beforeWindow)
{
    if (m_isGranted(kind))
        return true;
    if (beforeWindow)
        beforeWindow();
    show(kind == PermissionKind::camera ? PermissionKind::camera : PermissionKind::microphone);
    return false;
}
