#include "Platform/Power/LowPowerMode.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// power-profiles-daemon as the program sees it.
class FakeProfiles : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile MEMBER activeProfile)

public:
    QString activeProfile = QStringLiteral("balanced");
};

class FakeUPower : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool OnBattery MEMBER onBattery)

public:
    bool onBattery = false;
};

class FakeDisplayDevice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(uint WarningLevel MEMBER warningLevel)

public:
    uint warningLevel = 1;
};

} // namespace

// The low-power switch: its rule, and reading it from fake power services on a private bus.
class LowPowerModeTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;

    void announce(QDBusConnection &bus, const QString &path, const QString &interface, const QString &property,
        const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << interface << QVariantMap { { property, value } } << QStringList();
        QVERIFY(bus.send(signal));
    }

private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<QString>("profile"); // null: no answer
        QTest::addColumn<int>("onBattery"); // -1: no answer
        QTest::addColumn<int>("warningLevel"); // -1: no answer
        QTest::addColumn<bool>("on");
        QTest::newRow("nothing answers") << QString() << -1 << -1 << false;
        QTest::newRow("power saver") << QStringLiteral("power-saver") << 0 << 1 << true;
        QTest::newRow("balanced on mains") << QStringLiteral("balanced") << 0 << 4 << false;
        QTest::newRow("battery, no warning") << QStringLiteral("balanced") << 1 << 1 << false;
        QTest::newRow("battery, discharging") << QString() << 1 << 2 << false;
        QTest::newRow("battery, low") << QString() << 1 << 3 << true;
        QTest::newRow("battery, action") << QStringLiteral("performance") << 1 << 5 << true;
        QTest::newRow("battery, level unknown") << QString() << 1 << -1 << false;
    }

    void rule()
    {
        QFETCH(QString, profile);
        QFETCH(int, onBattery);
        QFETCH(int, warningLevel);
        QFETCH(bool, on);
        QCOMPARE(LowPowerMode::decide(profile.isNull() ? std::nullopt : std::optional(profile),
                     onBattery < 0 ? std::nullopt : std::optional(onBattery == 1),
                     warningLevel < 0 ? std::nullopt : std::optional(uint(warningLevel))),
            on);
    }

    void readsTheServicesOnAPrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments(
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        m_daemon.start();
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();

        QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("power-services"));
        QVERIFY(service.isConnected());

        // No service at all counts as mains.
        {
            LowPowerMode mode(QDBusConnection::connectToBus(m_address, QStringLiteral("client-empty")));
            QTest::qWait(200);
            QVERIFY(!mode.isOn());
        }

        FakeProfiles profiles;
        FakeUPower upower;
        FakeDisplayDevice display;
        QVERIFY(service.registerObject(
            QStringLiteral("/net/hadess/PowerProfiles"), &profiles, QDBusConnection::ExportAllProperties));
        QVERIFY(service.registerObject(
            QStringLiteral("/org/freedesktop/UPower"), &upower, QDBusConnection::ExportAllProperties));
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"), &display,
            QDBusConnection::ExportAllProperties));
        QVERIFY(service.registerService(QStringLiteral("net.hadess.PowerProfiles")));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.UPower")));

        LowPowerMode mode(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
        QSignalSpy changes(&mode, &LowPowerMode::powerStateChanged);
        QTest::qWait(200);
        QVERIFY(!mode.isOn());

        profiles.activeProfile = QStringLiteral("power-saver");
        announce(service, QStringLiteral("/net/hadess/PowerProfiles"), QStringLiteral("net.hadess.PowerProfiles"),
            QStringLiteral("ActiveProfile"), profiles.activeProfile);
        QTRY_VERIFY_WITH_TIMEOUT(mode.isOn(), 5000);
        QCOMPARE(changes.size(), 1);

        profiles.activeProfile = QStringLiteral("balanced");
        upower.onBattery = true;
        display.warningLevel = 3;
        announce(service, QStringLiteral("/net/hadess/PowerProfiles"), QStringLiteral("net.hadess.PowerProfiles"),
            QStringLiteral("ActiveProfile"), profiles.activeProfile);
        QTest::qWait(200);
        QVERIFY(mode.isOn()); // still on: the battery is low
        QCOMPARE(changes.size(), 1);

        upower.onBattery = false;
        announce(service, QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.UPower"),
            QStringLiteral("OnBattery"), false);
        QTRY_VERIFY_WITH_TIMEOUT(!mode.isOn(), 5000);
        QCOMPARE(changes.size(), 2);

        // Opened when first asked, so that nobody waits on the bus at start-up.
        int opened = 0;
        LowPowerMode lazy([this, &opened] {
            ++opened;
            return QDBusConnection::connectToBus(m_address, QStringLiteral("client-lazy"));
        });
        QTest::qWait(100);
        QCOMPARE(opened, 0);
        profiles.activeProfile = QStringLiteral("power-saver");
        QVERIFY(!lazy.isOn()); // the answers are on their way
        QTRY_VERIFY_WITH_TIMEOUT(lazy.isOn(), 5000);
        QCOMPARE(opened, 1);
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("power-services"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client-empty"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(LowPowerModeTest)
#include "tst_lowpowermode.moc"
