#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Services/LoginItemSwitch.h"
#include "Framewright/Setup/SetupChecks.h"
#include "Framewright/Setup/SetupPictureSource.h"
#include "Framewright/Shortcuts/Shortcut.h"
#include "FramewrightCore/Settings/FirstRunSettings.h"

#include <QDialog>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;
class QTimer;
class SetupModel;
class SetupView;

// The setup window with which Lumatrope greets a new user, and its controller: it re-reads the
// permissions, the login item's approval and the Capture Area shortcut once a second while open
// (publishing only a change), and records that setup was shown, applying the Open at login switch,
// when the user presses "Done" or closes the window. A close that the application's quitting or the
// end of the session sends writes nothing. It deletes itself once closed; the next show makes a new
// one. GUI thread only.
class SetupWindow : public QDialog
{
    Q_OBJECT

public:
    static inline const QString shownKey = FirstRunSettings::Key::setupShown;
    static constexpr int refreshIntervalMs = 1000;

    // The checks and the login item must outlive the window; the pictures are shared with the worker
    // that reads one. Without pictures the card has none.
    SetupWindow(SetupChecks &checks, LoginItemSwitch &loginItem, std::shared_ptr<SetupPictureSource> pictures,
        PreferencesStore &preferences, QWidget *parent = nullptr);
    ~SetupWindow() override;

    // Brings the window up: refreshes at once, centres it unless it is already on screen, registers and
    // raises it, and starts the refresh timer unless it runs.
    void present();
    // One refresh, as each tick of the timer makes it.
    void refresh();
    // "Done": records the setup, applies the switch and closes.
    void finish();

    SetupModel &model() const { return *m_model; }
    SetupView &view() const { return *m_view; }
    QTimer *refreshTimer() const { return m_timer; }

    // The key caps of a shortcut: its modifiers' names in their fixed order, then its key's name.
    static QStringList keyCaps(const std::optional<Shortcut> &shortcut);

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    // Each time the window is brought up, so that it counts for the application's presence while open.
    void presented(QWidget *window);
    // "Allow…" was pressed for the permission: its window should show.
    void permissionWindowWanted(PermissionKind kind);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void record();
    void loadPicture();

    SetupChecks &m_checks;
    LoginItemSwitch &m_loginItem;
    std::shared_ptr<SetupPictureSource> m_pictures;
    PreferencesStore &m_preferences;
    SetupModel *m_model = nullptr;
    SetupView *m_view = nullptr;
    QTimer *m_timer = nullptr;
    bool m_recorded = false;
    bool m_quitting = false;
};
