// fw-sni-watcher: a StatusNotifierItem watcher and host for the desktop tests, standing in for a
// panel that shows StatusNotifierItems (Plasma, swaybar, GNOME's AppIndicator extension). It owns
// org.kde.StatusNotifierWatcher on the session bus, counts itself as the host, keeps the items that
// register and forgets those whose owner leaves. With --print, it writes every item it learns of as a
// line "item <service><path>" on standard output.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QStringList>

#include <cstdio>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

class StatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    StatusNotifierWatcher(QDBusConnection bus, bool print) : m_bus(bus), m_print(print)
    {
        m_owners = new QDBusServiceWatcher(this);
        m_owners->setConnection(m_bus);
        m_owners->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(m_owners, &QDBusServiceWatcher::serviceUnregistered, this, &StatusNotifierWatcher::ownerLeft);
    }

    QStringList registeredItems() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &serviceOrPath)
    {
        // Items name their bus name (then the path is /StatusNotifierItem) or only their path (then the
        // bus name is the caller's).
        const QString sender = message().service();
        QString service = serviceOrPath;
        QString path = QStringLiteral("/StatusNotifierItem");
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            service = sender;
            path = serviceOrPath;
        }
        const QString item = service + path;
        if (m_items.contains(item))
            return;
        m_items.append(item);
        m_owners->addWatchedService(service);
        if (service != sender)
            m_owners->addWatchedService(sender);
        m_itemOwners.insert(item, sender);
        if (m_print) {
            std::printf("item %s\n", qPrintable(item));
            std::fflush(stdout);
        }
        Q_EMIT StatusNotifierItemRegistered(item);
    }

    void RegisterStatusNotifierHost(const QString &) { Q_EMIT StatusNotifierHostRegistered(); }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    void ownerLeft(const QString &service)
    {
        const QStringList items = m_items;
        for (const QString &item : items) {
            if (item.startsWith(service + QLatin1Char('/')) || m_itemOwners.value(item) == service) {
                m_items.removeAll(item);
                m_itemOwners.remove(item);
                Q_EMIT StatusNotifierItemUnregistered(item);
            }
        }
    }

    QDBusConnection m_bus;
    bool m_print = false;
    QDBusServiceWatcher *m_owners = nullptr;
    QStringList m_items;
    QHash<QString, QString> m_itemOwners;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool print = app.arguments().contains(QStringLiteral("--print"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("fw-sni-watcher: no session bus\n", stderr);
        return 1;
    }
    StatusNotifierWatcher watcher(bus, print);
    if (!bus.registerObject(watcherPath, &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                | QDBusConnection::ExportAllProperties)) {
        std::fputs("fw-sni-watcher: cannot serve the watcher's object\n", stderr);
        return 1;
    }
    // The host's name, as a panel takes it, then the watcher's: whoever sees the watcher sees a host.
    const QString host = QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
    if (!bus.registerService(host) || !bus.registerService(watcherService)) {
        std::fprintf(stderr, "fw-sni-watcher: cannot own %s\n", qPrintable(watcherService));
        return 1;
    }
    if (print) {
        std::puts("ready");
        std::fflush(stdout);
    }
    return app.exec();
}

#include "fw-sni-watcher.moc"
