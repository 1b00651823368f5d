/*
 * Keeps one yes-or-no power-saving state, worked out from four D-Bus properties read without
 * blocking. The first isOn opens the bus, and watch subscribes to changes and calls refresh, which
 * sends four reads. Each reply is stored as it comes; the last one calls settle, which applies
 * decide and emits powerStateChanged if the result differs. A generation number and a count of
 * outstanding replies keep overlapping rounds apart.
 */
#include "Platform/Power/LowPowerMode.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// power-profiles-daemon answers under its newer name and, on older systems, under its first one.
const QString profilesService = QStringLiteral("org.freedesktop.UPower.PowerProfiles");
const QString profilesPath = QStringLiteral("/org/freedesktop/UPower/PowerProfiles");
const QString legacyProfilesService = QStringLiteral("net.hadess.PowerProfiles");
const QString legacyProfilesPath = QStringLiteral("/net/hadess/PowerProfiles");
const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString displayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");

constexpr uint lowWarningLevel = 3;

} // namespace

// Only stores the opener. m_bus is a placeholder until the first isOn, and no change is watched
// before then.
LowPowerMode::LowPowerMode(BusOpener openBus, QObject *parent)
    : QObject(parent), m_openBus(std::move(openBus)), m_bus(QString())
{ }

LowPowerMode::LowPowerMode(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    watch();
}

bool LowPowerMode::isOn()
{
    if (m_openBus) {
        // The opener is emptied before it is called, so it runs once, even if the bus it returns
        // is not connected. This first call still returns the initial false; a later signal tells
        // of a different state.
        m_bus = std::exchange(m_openBus, nullptr)();
        watch();
    }
    return m_on;
}

void LowPowerMode::watch()
{
    if (!m_bus.isConnected())
        return;
    // Matched by path from any sender: naming the service makes Qt ask the bus for its owner and wait
    // for the answer, once per name, on the calling thread. A change only prompts a fresh read from the
    // services themselves, so a signal from anyone else changes nothing it reads.
    for (const QString &path : { profilesPath, legacyProfilesPath, upowerPath, displayDevicePath }) {
        m_bus.connect(QString(), path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }
    // Subscribing comes before reading, so a change made between the two still prompts another
    // read.
    refresh();
}

bool LowPowerMode::decide(
    const std::optional<QString> &profile, std::optional<bool> onBattery, std::optional<uint> warningLevel)
{
    if (profile == QLatin1String("power-saver"))
        return true;
    // Both values must be known: on battery at level 3 gives true, at level 2 false, and with
    // either missing false. The power-saver profile above counts on mains too.
    return onBattery == true && warningLevel && *warningLevel >= lowWarningLevel;
}

void LowPowerMode::propertiesChanged(const QString &, const QVariantMap &, const QStringList &)
{
    refresh();
}

void LowPowerMode::read(const QString &service, const QString &path, const QString &interface, const QString &property,
    std::function<void(const std::optional<QVariant> &)> store)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    message << interface << property;
    // Never start a service just to ask it.
    message.setAutoStartService(false);
    // A service silent for 2000 ms yields an error reply, so each read finishes and the count can
    // reach zero. The watcher is a child of this object and goes with it.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, 2000), this);
    const int generation = m_generation;
    ++m_waiting;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, generation, store = std::move(store)](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            // A reply from an earlier round is dropped without touching the count, which refresh
            // has already restarted. After two quick refreshes, the four old replies are ignored
            // and the four new ones take the count from 4 to 0.
            if (generation != m_generation)
                return;
            const QDBusPendingReply<QDBusVariant> reply = *call;
            // An error stores an empty value, so a service that has gone away does not leave its
            // last answer behind.
            store(reply.isError() ? std::nullopt : std::optional(reply.value().variant()));
            if (--m_waiting == 0)
                settle();
        });
}

void LowPowerMode::refresh()
{
    if (!m_bus.isConnected())
        return;
    // This makes every reply still on its way outdated, so the count can start again from zero.
    ++m_generation;
    m_waiting = 0;
    const auto text = [](const std::optional<QVariant> &value) -> std::optional<QString> {
        // A value of an unexpected type is treated as unknown and not converted.
        if (!value || value->typeId() != QMetaType::QString)
            return std::nullopt;
        return value->toString();
    };
    read(profilesService, profilesPath, profilesService, QStringLiteral("ActiveProfile"),
        [this, text](const std::optional<QVariant> &value) { m_profile = text(value); });
    read(legacyProfilesService, legacyProfilesPath, legacyProfilesService, QStringLiteral("ActiveProfile"),
        [this, text](const std::optional<QVariant> &value) { m_legacyProfile = text(value); });
    read(upowerService, upowerPath, upowerService, QStringLiteral("OnBattery"),
        [this](const std::optional<QVariant> &value) {
            m_onBattery = value && value->typeId() == QMetaType::Bool ? std::optional(value->toBool()) : std::nullopt;
        });
    read(upowerService, displayDevicePath, deviceInterface, QStringLiteral("WarningLevel"),
        [this](const std::optional<QVariant> &value) {
            m_warningLevel
                = value && value->typeId() == QMetaType::UInt ? std::optional(value->toUInt()) : std::nullopt;
        });
}

void LowPowerMode::settle()
{
    // The older service's profile is used only when the newer one gave none: "balanced" from the
    // newer wins over "power-saver" from the older.
    const bool on = decide(m_profile ? m_profile : m_legacyProfile, m_onBattery, m_warningLevel);
    if (on == m_on)
        return;
    // Set before the signal, so that a receiver calling isOn already sees the new state.
    m_on = on;
    Q_EMIT powerStateChanged();
}
