#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// Whether the machine asks programs to save power. Linux has no single switch, so it is read on the
// system bus: on when power-profiles-daemon's active profile is "power-saver", or when UPower reports
// the machine on battery at its low warning level or below. A missing service, no answer or an
// unknown value counts as mains power. The values are read asynchronously and kept; a
// PropertiesChanged of either service reads them again. The bus is opened when the state is first
// asked for, so that a program start-up does not wait on it; until the first answers arrive the
// machine counts as on mains.
class LowPowerMode : public QObject
{
    Q_OBJECT

public:
    using BusOpener = std::function<QDBusConnection()>;

    // Opens the bus (the system bus by default) on the first isOn.
    explicit LowPowerMode(BusOpener openBus = &QDBusConnection::systemBus, QObject *parent = nullptr);
    // Over a bus already open, watched at once.
    explicit LowPowerMode(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isOn();
    // Reads every value again; powerStateChanged follows when the answer changes.
    void refresh();

    // The rule itself: the active profile, whether UPower runs on battery and its display device's
    // warning level (3 is low, 4 critical, 5 action).
    static bool decide(
        const std::optional<QString> &profile, std::optional<bool> onBattery, std::optional<uint> warningLevel);

Q_SIGNALS:
    void powerStateChanged();

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void read(const QString &service, const QString &path, const QString &interface, const QString &property,
        std::function<void(const std::optional<QVariant> &)> store);
    void settle();
    void watch();

    BusOpener m_openBus;
    QDBusConnection m_bus;
    bool m_on = false;
    int m_generation = 0;
    int m_waiting = 0;
    std::optional<QString> m_profile;
    std::optional<QString> m_legacyProfile;
    std::optional<bool> m_onBattery;
    std::optional<uint> m_warningLevel;
};
