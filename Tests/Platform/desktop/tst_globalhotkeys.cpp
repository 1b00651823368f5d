#include "Platform/X11/HotKeys/GlobalHotKeyGrabber.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr quint32 keysymF5 = 0xffc2;
constexpr quint32 keysym4 = 0x34;

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

} // namespace

// Passive grabs on the root window of the harness's X server, pressed with xdotool.
class GlobalHotKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pressesReachTheGrabber()
    {
        GlobalHotKeyGrabber grabber;
        QVERIFY(grabber.isConnected());
        QSignalSpy pressed(&grabber, &GlobalHotKeyGrabber::pressed);
        QCOMPARE(grabber.grab(7, keysym4, Modifier::ctrl | Modifier::alt | Modifier::super),
            GlobalHotKeyGrabber::Grab::held);
        QCOMPARE(grabber.grab(9, keysymF5, Modifier::shift), GlobalHotKeyGrabber::Grab::held);
        QCOMPARE(grabber.heldCount(), 2);

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+super+4") }));
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 7);

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("shift+F5") }));
        QTRY_COMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(1).at(0).toInt(), 9);

        // A combination with other modifiers is not ours.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+shift+F5") }));
        // With Caps Lock on, the lock variant of the grab answers.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock") }));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("shift+F5") }));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock") }));
        QTRY_COMPARE(pressed.size(), 3);
        QCOMPARE(pressed.at(2).at(0).toInt(), 9);

        grabber.releaseAll();
        QCOMPARE(grabber.heldCount(), 0);
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("shift+F5") }));
        // A grab made now reads the queue: had the release failed, the press would arrive with it.
        QCOMPARE(grabber.grab(1, keysymF5, Modifier::alt), GlobalHotKeyGrabber::Grab::held);
        QCoreApplication::processEvents();
        QCOMPARE(pressed.size(), 3);
    }

    void aCombinationAnotherClientHoldsIsTaken()
    {
        GlobalHotKeyGrabber other; // a connection of its own: another client to the server
        QCOMPARE(other.grab(1, keysymF5, Modifier::ctrl), GlobalHotKeyGrabber::Grab::held);

        GlobalHotKeyGrabber grabber;
        QCOMPARE(grabber.grab(2, keysymF5, Modifier::ctrl), GlobalHotKeyGrabber::Grab::taken);
        QCOMPARE(grabber.heldCount(), 0);
        // Nothing of it was kept: once the other lets go, the combination can be had.
        other.releaseAll();
        QCOMPARE(grabber.grab(2, keysymF5, Modifier::ctrl), GlobalHotKeyGrabber::Grab::held);
    }

    void keysymsWithoutAKeyCannotBeGrabbed()
    {
        GlobalHotKeyGrabber grabber;
        QCOMPARE(grabber.grab(1, 0x1000fff, Modifier::ctrl), GlobalHotKeyGrabber::Grab::impossible);
    }
};

QTEST_GUILESS_MAIN(GlobalHotKeysTest)
#include "tst_globalhotkeys.moc"
