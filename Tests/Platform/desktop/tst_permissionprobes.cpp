/*
 * Asks the permission probes for an X connection, input posting, input monitoring and an audio
 * source, first in the session as it is and then with both server addresses pointing nowhere.
 */
#include "Platform/Permissions/PermissionProbes.h"

#include <QTest>

// The checks against the harness's session: an X server with XTEST and XInput 2, a PulseAudio server
// with a microphone, no camera.
class PermissionProbesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void session()
    {
        QVERIFY(PermissionProbes::hasXConnection());
        QVERIFY(PermissionProbes::canPostInput());
        QVERIFY(PermissionProbes::canMonitorInput());
        QVERIFY(PermissionProbes::hasAudioSource());
    }

    void withoutTheServers()
    {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray pulse = qgetenv("PULSE_SERVER");
        qputenv("DISPLAY", ":4711");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        QVERIFY(!PermissionProbes::hasXConnection());
        QVERIFY(!PermissionProbes::canPostInput());
        QVERIFY(!PermissionProbes::canMonitorInput());
        QVERIFY(!PermissionProbes::hasAudioSource());
        // The environment belongs to the whole process, so both variables go back before the last
        // check. That check shows the earlier refusal was not remembered.
        qputenv("DISPLAY", display);
        qputenv("PULSE_SERVER", pulse);
        QVERIFY(PermissionProbes::hasXConnection());
    }
};

QTEST_GUILESS_MAIN(PermissionProbesTest)
#include "tst_permissionprobes.moc"
