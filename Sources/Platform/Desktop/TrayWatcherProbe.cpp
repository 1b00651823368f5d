#include "Platform/Desktop/TrayWatcherProbe.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

TrayWatcherProbe::TrayWatcherProbe(QObject *parent) : TrayWatcherProbe(QDBusConnection::sessionBus(), parent)
{ }

TrayWatcherProbe::TrayWatcherProbe(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected()) {
        // Without a bus Qt asks nobody: nothing can stall.
        m_settled = true;
        return;
    }
    askOwner();
}

void TrayWatcherProbe::whenSettled(QObject *context, std::function<void()> work)
{
    if (m_settled) {
        work();
        return;
    }
    connect(this, &TrayWatcherProbe::settled, context, std::move(work), Qt::SingleShotConnection);
}

void TrayWatcherProbe::askOwner()
{
    // The bus itself answers this at once; only the watcher may hang.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    call << watcherService;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        const bool owned = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().toBool();
        if (owned)
            askWatcher();
        else
            settle();
    });
}

void TrayWatcherProbe::askWatcher()
{
    // Qt reads this very property; any answer, an error included, means its calls return too.
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(patience.count())), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        // No reply is what a hung watcher gives, and one that left without answering too: whether it
        // is still there is asked again.
        if (reply.type() == QDBusMessage::ErrorMessage
            && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
            if (!m_silenceReported) {
                m_silenceReported = true;
                Q_EMIT watcherSilent();
            }
            askOwner();
            return;
        }
        settle();
    });
}

void TrayWatcherProbe::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    Q_EMIT settled();
}
