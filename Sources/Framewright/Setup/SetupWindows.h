#pragma once

#include "Framewright/Services/SetupWindowController.h"
#include "Framewright/Setup/SetupWindow.h"

#include <QObject>
#include <QPointer>

class FirstFrameReader;

// The program's setup window: at most one at a time. A show while it is open keeps the window where
// it is, with its one timer, and hands it the new try-it closure; once closed, the next show makes a
// fresh window whose switch is read again.
class SetupWindows : public QObject, public SetupWindowController
{
    Q_OBJECT

public:
    // The checks and the login item must outlive the windows; without pictures the card has none.
    SetupWindows(SetupChecks &checks, LoginItemSwitch &loginItem, std::shared_ptr<SetupPictureSource> pictures,
        PreferencesStore &preferences);
    ~SetupWindows() override;

    void show(std::function<void()> tryItNow) override;

    // The open window, or null.
    SetupWindow *window() const { return m_window; }

    // The card's picture for a screen: the desktop's own picture when it may be read, else the
    // system's; null when there is none or it cannot be decoded.
    static QImage practicePicture(const QSizeF &screenSize, qreal scale, bool dark, FirstFrameReader &movies);

Q_SIGNALS:
    // Each time the window is brought up, so that it counts for the application's presence while open.
    void presented(QWidget *window);
    // The window's "Allow…" for the permission.
    void permissionWindowWanted(PermissionKind kind);

private:
    SetupChecks &m_checks;
    LoginItemSwitch &m_loginItem;
    std::shared_ptr<SetupPictureSource> m_pictures;
    PreferencesStore &m_preferences;
    QPointer<SetupWindow> m_window;
};
