#pragma once

#include "Framewright/Services/UpdateController.h"
#include "Framewright/Settings/SettingsForm.h"

#include <QDateTime>
#include <QLocale>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
struct SettingsServices;

// The About pane: the application's name and version, the Updates section that follows the update
// state live, and the library folder shown in the file manager.
class AboutPane : public SettingsForm
{
    Q_OBJECT

public:
    explicit AboutPane(const SettingsServices &services, QWidget *parent = nullptr);

    // What the Updates section's status row shows for a state.
    struct Status
    {
        QString title;
        QString detail;
        QString button; // "Check Now" or "Install and Relaunch"
        bool buttonEnabled = false;
        bool installs = false; // the button installs (else it checks)
    };
    struct Facts
    {
        UpdateController::State state;
        std::optional<QDateTime> lastCheck;
        bool lastCheckFailed = false;
        bool automaticallyDownloads = true;
        QString currentVersion;
    };
    static Status status(const Facts &facts, const QDateTime &now, const QLocale &locale);
    // The moment of the last check: "today at 09:05", "yesterday at 09:05", "3 Mar at 09:05".
    static QString phrase(const QDateTime &moment, const QDateTime &now, const QLocale &locale);

    // The library's default folder, which "Show in Folder" reveals.
    static QString libraryFolder();

private:
    UpdateController *updates() const;
    void refreshUpdates();

    const SettingsServices &m_services;
    QCheckBox *m_checks = nullptr;
    QCheckBox *m_downloads = nullptr;
    SettingsRow *m_statusRow = nullptr;
    QPushButton *m_statusButton = nullptr;
};
