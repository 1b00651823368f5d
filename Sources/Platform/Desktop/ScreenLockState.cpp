/*
 * Learns over D-Bus whether the screen is locked, without blocking. locked() starts a question and
 * returns the stored answer; askLogind() goes first and hands over to askScreenSaver() when it has
 * no bus or no usable reply. Each path ends in finish(), which stores the result and allows the
 * next question. A caller therefore usually sees a change only on a later call or through
 * answered().
 */
#include "Platform/Desktop/ScreenLockState.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <functional>

namespace {

// Asks one method with a deadline; `answer` gets the reply, or an error message when the deadline passed.
void callWithDeadline(const QDBusConnection &bus, const QDBusMessage &call, QObject *context,
    std::function<void(const QDBusMessage &)> answer)
{
    // The context owns the watcher, so `answer` does not run after the context is destroyed.
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection(bus).asyncCall(call, int(ScreenLockState::deadline.count())), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [answer = std::move(answer)](QDBusPendingCallWatcher *pending) {
            pending->deleteLater();
            answer(pending->reply());
        });
}

} // namespace

ScreenLockState::ScreenLockState(QObject *parent)
    : ScreenLockState(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{ }

ScreenLockState::ScreenLockState(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, QObject *parent)
    : QObject(parent), m_system(systemBus), m_session(sessionBus)
{ }

bool ScreenLockState::locked()
{
    if (!m_asking) {
        // Set before asking: with neither bus connected, finish() runs within askLogind() and
        // clears it, and setting it afterwards would block every later question.
        m_asking = true;
        askLogind();
    }
    return m_locked;
}

void ScreenLockState::askLogind()
{
    if (!m_system.isConnected()) {
        askScreenSaver();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1/session/auto"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
    callWithDeadline(m_system, call, this, [this](const QDBusMessage &reply) {
        // Properties.Get wraps the value in a variant, which has to be unpacked before it can be
        // read as a bool.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            finish(reply.arguments().first().value<QDBusVariant>().variant().toBool());
        else
            askScreenSaver();
    });
}

void ScreenLockState::askScreenSaver()
{
    if (!m_session.isConnected()) {
        finish(false);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("GetActive"));
    callWithDeadline(m_session, call, this, [this](const QDBusMessage &reply) {
        finish(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().toBool());
    });
}

void ScreenLockState::finish(bool locked)
{
    // Stored before the signal, so a slot that calls locked() gets the new answer and can start
    // another question.
    m_locked = locked;
    m_asking = false;
    Q_EMIT answered(locked);
}
