#include "Platform/X11/HotKeys/GlobalHotKeyGrabber.h"
#include "Platform/X11/Keys/KeyPresses.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

// The server repeats held keys here as a user's server does: FW_KEY_REPEAT=1.

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// A window that counts the presses of one key it receives, and how many of them were new presses.
class PressCountingWindow : public QRasterWindow
{
public:
    int key = Qt::Key_Backspace;
    int presses = 0;
    int firstPresses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != key)
            return;
        ++presses;
        if (KeyPresses::isFirstPress(*event))
            ++firstPresses;
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (event->key() == key)
            ++releases;
    }
};

} // namespace

// A held key reaches the program's windows many times; only its first press counts as a press.
class KeyPressesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeyPresses::watch();
        // Xvfb has XKB, so held keys come as presses alone.
        QVERIFY(KeyPresses::repeatsAreDetectable());
    }

    void aHeldKeyIsOnePress_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("key");
        QTest::newRow("BackSpace") << QStringLiteral("BackSpace") << int(Qt::Key_Backspace);
        QTest::newRow("Ctrl+BackSpace") << QStringLiteral("ctrl+BackSpace") << int(Qt::Key_Backspace);
        QTest::newRow("Escape") << QStringLiteral("Escape") << int(Qt::Key_Escape);
        QTest::newRow("e") << QStringLiteral("e") << int(Qt::Key_E);
    }

    void aHeldKeyIsOnePress()
    {
        QFETCH(QString, keys);
        QFETCH(int, key);
        PressCountingWindow window;
        window.key = key;
        window.resize(200, 120);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Holding the key is the user's action itself: the server repeats it until it goes up.
        QVERIFY(xdotool({ QStringLiteral("keydown"), keys }));
        QTRY_VERIFY_WITH_TIMEOUT(window.presses >= 8, 10000);
        QVERIFY(xdotool({ QStringLiteral("keyup"), keys }));
        QTRY_COMPARE_WITH_TIMEOUT(window.releases, 1, 10000);
        QCOMPARE(window.firstPresses, 1);

        // The next stroke is a press of its own.
        const int before = window.presses;
        QVERIFY(xdotool({ QStringLiteral("key"), keys }));
        QTRY_COMPARE_WITH_TIMEOUT(window.releases, 2, 10000);
        QCOMPARE(window.presses, before + 1);
        QCOMPARE(window.firstPresses, 2);
    }

    // A busy program reads a held key's repeats late and many at once; each still counts as the hold.
    void aHeldKeyIsOnePressWhileTheProgramIsBusy()
    {
        PressCountingWindow window;
        window.resize(200, 120);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QVERIFY(xdotool({ QStringLiteral("keydown"), QStringLiteral("BackSpace") }));
        QTRY_VERIFY_WITH_TIMEOUT(window.presses >= 1, 10000);
        // The GUI thread is held as a slow thumbnail or a long save would hold it; the server repeats
        // the key about 30 times a second meanwhile.
        QThread::msleep(2500);
        QTRY_VERIFY_WITH_TIMEOUT(window.presses >= 40, 10000);
        QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("BackSpace") }));
        QTRY_COMPARE_WITH_TIMEOUT(window.releases, 1, 10000);
        QCOMPARE(window.firstPresses, 1);
    }

    // A global hot key (Clear Drawings, say) held down reports one press.
    void aHeldHotKeyIsOnePress()
    {
        constexpr quint32 keysymF5 = 0xffc2;
        GlobalHotKeyGrabber grabber;
        QCOMPARE(grabber.grab(3, keysymF5, Modifier::shift), GlobalHotKeyGrabber::Grab::held);
        QSignalSpy pressed(&grabber, &GlobalHotKeyGrabber::pressed);
        QVERIFY(xdotool({ QStringLiteral("keydown"), QStringLiteral("shift+F5") }));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, 10000);
        // The hold is the user's action: the server repeats the key from half a second on.
        QVERIFY(!QTest::qWaitFor([&] { return pressed.size() > 1; }, 1500));
        QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("shift+F5") }));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("shift+F5") }));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 2, 10000);
    }

    void aPressTheProgramSendsItselfKeepsQtsRepeatFlag()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QVERIFY(KeyPresses::isFirstPress(press));
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
        QVERIFY(!KeyPresses::isFirstPress(repeat));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
        QVERIFY(!KeyPresses::isFirstPress(release));
    }
};

QTEST_MAIN(KeyPressesTest)
#include "tst_keypresses.moc"
