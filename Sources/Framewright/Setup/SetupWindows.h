#pragma once

#include "Framewright/Services/SetupWindowController.h"
#include "Framewright/Setup/SetupWindow.h"

#include <QPointer>

class FirstFrameReader;

// The program's setup window: at most one at a time. A show while it is open keeps the window where
// it is, with its one timer, and hands it the new try-it closure; once closed, the next show makes a
// fresh window whose switch is read again.
class SetupWindows : public SetupWindowController
{
public:
    SetupWindows(SetupWindow::Environment environment, PreferencesStore &preferences);
    ~SetupWindows() override;

    void show(std::function<void()> tryItNow) override;

    // The open window, or null.
    SetupWindow *window() const { return m_window; }

    // The desktop's answers: the permission checks of this session, the XDG autostart entry, the
    // shortcut stored for Capture Area, and the desktop picture (else the system's) for the card.
    static SetupWindow::Environment desktopEnvironment(PreferencesStore &preferences);
    // The card's picture for a screen: the desktop's own picture when it may be read, else the
    // system's; null when there is none or it cannot be decoded.
    static QImage practicePicture(const QSizeF &screenSize, qreal scale, bool dark, FirstFrameReader &movies);

private:
    SetupWindow::Environment m_environment;
    PreferencesStore &m_preferences;
    QPointer<SetupWindow> m_window;
};
