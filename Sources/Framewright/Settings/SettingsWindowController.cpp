/*
 * Owns the settings window and decides which pane it opens on and where it stands. A call to show
 * reuses the living window or builds one, places it and announces it before it appears. Closing
 * the window stores its frame and then destroys it, which empties m_window, so a later show builds
 * afresh on the remembered pane.
 */
#include "Framewright/Settings/SettingsWindowController.h"

#include "Framewright/Design/WindowFrameSetting.h"
#include "Framewright/Settings/SettingsWindow.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QCloseEvent>

SettingsWindowController::SettingsWindowController(
    PreferencesStore &preferences, ShortcutStore &shortcuts, SettingsServices services, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_shortcuts(shortcuts), m_services(std::move(services))
{ }

// The window has no parent, so it is deleted here, while the services it refers to still exist.
// After a close the pointer is null and the delete does nothing.
SettingsWindowController::~SettingsWindowController()
{
    delete m_window.data();
}

void SettingsWindowController::show(std::optional<SettingsPane> pane)
{
    if (pane)
        m_pane = *pane;
    if (m_window) {
        m_window->setPane(m_pane);
    } else {
        m_window = build();
        Q_EMIT windowMade(m_window);
    }
    // A minimised window stays unmapped on a plain show(): it is brought back as the library window is.
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

SettingsWindow *SettingsWindowController::build()
{
    auto *window = new SettingsWindow(m_pane, m_preferences, m_shortcuts, m_services);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &SettingsWindow::paneChosen, this, [this](SettingsPane pane) { m_pane = pane; });
    connect(window, &SettingsWindow::pictureWanted, this, &SettingsWindowController::pictureWanted);
    connect(window, &SettingsWindow::permissionWindowWanted, this, &SettingsWindowController::permissionWindowWanted);
    window->installEventFilter(this);
    placeWindow(window);
    return window;
}

void SettingsWindowController::placeWindow(SettingsWindow *window)
{
    window->resize(SettingsWindow::contentSize);
    if (const std::optional<WindowFrameSetting::Placement> placement
        = WindowFrameSetting::restored(m_preferences, frameKey)) {
        window->move(placement->frame.topLeft());
        return;
    }
    // Without a usable stored frame the window is centred: in an area of 1920 by 1080 at the
    // origin, its 700 by 540 size puts the top left corner at (610, 270).
    if (const std::optional<QRect> available = WindowFrameSetting::pointerScreenArea()) {
        QRect frame(QPoint(), SettingsWindow::contentSize);
        frame.moveCenter(available->center());
        window->move(frame.topLeft());
    }
}

void SettingsWindowController::keepFrame(SettingsWindow *window)
{
    WindowFrameSetting::keep(m_preferences, frameKey, *window);
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the close before the window does, while its frame can still be read, and the
    // event then goes on as usual.
    if (event->type() == QEvent::Close && watched == m_window.data())
        keepFrame(m_window);
    return QObject::eventFilter(watched, event);
}
