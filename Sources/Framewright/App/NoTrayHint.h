#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class Notices;
class PreferencesStore;

// On a desktop that shows no tray icons (stock GNOME), the program would run out of sight: once, it
// tells the user how to reach it. The desktop's notification daemon gets the hint where one runs, the
// program's own notice otherwise. A panel that comes up a little after the program (as at a login)
// counts, so the tray is looked for again after a pause.
class NoTrayHint : public QObject
{
    Q_OBJECT

public:
    using TrayAvailable = std::function<bool()>;

    // `trayAvailable` answers whether a tray shows icons now (QSystemTrayIcon's answer in the program).
    NoTrayHint(PreferencesStore &preferences, Notices &notices, TrayAvailable trayAvailable, QObject *parent = nullptr);

    static constexpr std::chrono::milliseconds pause { 3000 };

    // Looks after the pause; at most one hint per user, ever.
    void start();

    static QString title();
    static QString message();

Q_SIGNALS:
    // The hint was given (tests).
    void hinted();

private:
    void look();

    PreferencesStore &m_preferences;
    Notices &m_notices;
    TrayAvailable m_trayAvailable;
};
