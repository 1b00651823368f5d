#include "Platform/Desktop/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
constexpr int portalTimeoutMs = 300;

// Read answers a variant that wraps the value's variant (the older interface); ReadOne answers the
// value's variant. Unwrap as often as needed.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<quint32> portalColorScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    for (const QString &method : { QStringLiteral("ReadOne"), QStringLiteral("Read") }) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
        call << appearanceNamespace << colorSchemeKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        bool ok = false;
        const quint32 value = unwrap(reply.arguments().first()).toUInt(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

} // namespace

ColorScheme::ColorScheme(QObject *parent) : QObject(parent)
{
    QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface,
        QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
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

ColorScheme::Preference ColorScheme::current()
{
    if (const std::optional<quint32> value = portalColorScheme()) {
        const Preference preference = fromPortalValue(*value);
        if (preference != Preference::none)
            return preference;
    }
    return fromThemeName(qEnvironmentVariable("GTK_THEME"));
}

void ColorScheme::portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &)
{
    if (nameSpace == appearanceNamespace && key == colorSchemeKey)
        Q_EMIT changed();
}
