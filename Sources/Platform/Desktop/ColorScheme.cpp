#include "Platform/Desktop/ColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Read answers a variant that wraps the value's variant (the older interface); ReadOne answers the
// value's variant. Unwrap as often as needed.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

ColorScheme::ColorScheme(QObject *parent) : ColorScheme(QDBusConnection::sessionBus(), parent)
{ }

ColorScheme::ColorScheme(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_fallback(fromThemeName(qEnvironmentVariable("GTK_THEME")))
    , m_preference(m_fallback)
{
    if (!m_bus.isConnected()) {
        QTimer::singleShot(0, this, &ColorScheme::settle);
        return;
    }
    // Matched by path and interface, not by the portal's name: naming it would make Qt look its owner up
    // with a blocking call.
    // The slot's QDBusVariant must be known by name before the first connect of the process: until the
    // bus has marshalled a variant once, Qt cannot match the slot and the connect fails.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
            SLOT(portalSettingChanged(QString, QString, QDBusVariant))))
        qWarning("Lumatrope: cannot follow the desktop's colour scheme: %s", qPrintable(m_bus.lastError().message()));
    QTimer::singleShot(deadline, this, &ColorScheme::settle);
    ask(QStringLiteral("ReadOne"));
}

void ColorScheme::ask(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << appearanceNamespace << colorSchemeKey;
    // The bus's own timeout bounds a portal that never answers; the deadline above bounds the wait.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *pending) {
        pending->deleteLater();
        const QDBusMessage reply = pending->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            takePortalValue(reply.arguments().first());
            settle();
            return;
        }
        // Portals before 1.18 know only Read; a missing key or a portal that cannot start ends here.
        if (method == QLatin1String("ReadOne")
            && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            ask(QStringLiteral("Read"));
        else
            settle();
    });
}

void ColorScheme::takePortalValue(const QVariant &value)
{
    bool ok = false;
    const quint32 number = unwrap(value).toUInt(&ok);
    if (!ok)
        return;
    m_portalAnswered = true;
    const Preference portal = fromPortalValue(number);
    const Preference next = portal != Preference::none ? portal : m_fallback;
    if (next == m_preference)
        return;
    m_preference = next;
    Q_EMIT changed();
}

void ColorScheme::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    Q_EMIT settled();
}

ColorScheme::Preference ColorScheme::fromPortalValue(quint32 value)
{
    switch (value) {
    case 1:
        return Preference::dark;
    case 2:
        return Preference::light;
    default:
        return Preference::none;
    }
}

ColorScheme::Preference ColorScheme::fromThemeName(const QString &themeName)
{
    if (themeName.isEmpty())
        return Preference::none;
    const QString name = themeName.toLower();
    return name.endsWith(QLatin1String(":dark")) || name.endsWith(QLatin1String("-dark"))
            || name.contains(QLatin1String("-dark-"))
        ? Preference::dark
        : Preference::none;
}

void ColorScheme::portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace == appearanceNamespace && key == colorSchemeKey)
        takePortalValue(value.variant());
}
