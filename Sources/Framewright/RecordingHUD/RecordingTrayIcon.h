#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

// The tray icon while a take runs: a red stop icon whose tooltip carries the clock, a left click
// stops the take, and the shell's menu is taken away so the click reaches the take (and put back,
// with the icon and tooltip the shell had, when the take ends). Tray icons are square, so the clock
// cannot sit in the icon itself. Every path works without a tray: with no icon, nothing happens.
class RecordingTrayIcon : public QObject
{
    Q_OBJECT

public:
    // The stop icon: a red rounded square with a white stop square, `side` pixels.
    static QImage stopImage(int side);
    // "Stop Recording", with the clock when one is given.
    static QString toolTip(const QString &clock);

    RecordingTrayIcon(QSystemTrayIcon *tray, bool showsTime, QObject *parent = nullptr);
    ~RecordingTrayIcon() override;

    // Shows the clock (again); takes away a menu the shell gave the icon meanwhile.
    void show(const QString &clock);

Q_SIGNALS:
    void stopClicked();

private:
    void restore();

    QPointer<QSystemTrayIcon> m_tray;
    bool m_showsTime = true;
    QPointer<QMenu> m_menu;
    QIcon m_icon;
    QString m_toolTip;
    QMetaObject::Connection m_activated;
};
