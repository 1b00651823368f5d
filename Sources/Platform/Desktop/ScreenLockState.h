#pragma once

#include <QDBusConnection>
#include <QObject>

#include <chrono>

// Whether the screen is locked: logind's LockedHint of this session; where logind gives none, the
// desktop's screen saver (org.freedesktop.ScreenSaver) being active; false when neither answers.
// Asked asynchronously, each question bounded by a deadline: locked() answers what the last question
// learnt and asks again, so a service that is slow or hung never holds the GUI thread. GUI thread.
class ScreenLockState : public QObject
{
    Q_OBJECT

public:
    explicit ScreenLockState(QObject *parent = nullptr);
    // The buses to ask (tests hand private ones).
    ScreenLockState(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, QObject *parent = nullptr);

    static constexpr std::chrono::milliseconds deadline { 1000 };

    // The last answer; starts a new question unless one is under way.
    bool locked();

Q_SIGNALS:
    // A question ended (tests).
    void answered(bool locked);

private:
    void askLogind();
    void askScreenSaver();
    void finish(bool locked);

    QDBusConnection m_system;
    QDBusConnection m_session;
    bool m_locked = false;
    bool m_asking = false;
};
