/*
 * Runs the capture platform's contract against its test backend, so grabs, windows, hot keys, the
 * wheel and input watching can be checked without a display. Each test function and data row gets
 * a new TestCapturePlatform from init, with two screens, two windows and a root picture whose
 * pixels tell their position. Tests first set the backend's state, such as a failure, a rival
 * holder or a lost display, then call the platform as the program would and compare the answers
 * and signals. Since a disconnected platform is replaced by the next init, no test has to
 * reconnect it.
 */
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/HotKeys/HotKeyGroup.h"
#include "Platform/Input/PointerWheel.h"
#include "Platform/StandIns/TestCapturePlatform.h"

#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

// QTest keeps data columns through the meta-type system, so these types must be known to it before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(GrabError)
Q_DECLARE_METATYPE(CapturePlatform::HotKeyGrab)

namespace {

// Frame and native geometry are equal at scale 1.0, so the tests can use one set of coordinates
// for both.
ScreenDescription screenAt(quint32 id, const QRect &native)
{
    ScreenDescription screen;
    screen.displayID = id;
    screen.nativeGeometry = native;
    screen.frame = native;
    screen.scale = 1.0;
    return screen;
}

// Every root pixel tells where it is: red is x / 8, green is y / 8.
QImage rootPicture(const QSize &size)
{
    // Pixel (150, 20) becomes red 18, green 2, blue 90. Pixels in the same 8 by 8 block share a
    // colour. qRgb is opaque, so the premultiplied format leaves the values as they are.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x / 8) % 256, (y / 8) % 256, 90));
    }
    return picture;
}

// Client area and frame are the same, as for a window without decorations.
WindowInfo windowAt(quint32 id, const QRect &frame)
{
    WindowInfo window;
    window.id = id;
    window.frame = frame;
    window.client = frame;
    return window;
}

// Only for grabs that end with a result: QFuture::result must not be asked of a future that was
// cancelled without one.
GrabResult finished(QFuture<GrabResult> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace

// The asynchronous grabs, screens, windows, hot keys, input watching, wheel and idle time of the
// capture platform, as its test backend answers them without a display.
class CapturePlatformTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestCapturePlatform> m_platform;
    // Handed to the platform in init and also read by the tests as the expected pixels, so both
    // sides compare against the same picture.
    const QImage m_root = rootPicture(QSize(400, 200));

private Q_SLOTS:
    // The two screens stand side by side and together cover the 400 by 200 root picture. Windows
    // are listed front to back: window 10 lies wholly within window 11 and in front of it.
    void init()
    {
        m_platform = std::make_unique<TestCapturePlatform>();
        m_platform->setScreens({ screenAt(1, QRect(0, 0, 200, 200)), screenAt(2, QRect(200, 0, 200, 200)) });
        m_platform->setWindows({ windowAt(10, QRect(20, 30, 50, 40)), windowAt(11, QRect(0, 0, 300, 150)) });
        m_platform->setRootPicture(m_root);
    }

    void grabs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<quint32>("target"); // display or window
        QTest::addColumn<QRect>("area"); // for an area; what every grab must show
        // Spans x 150 to 249, so it crosses the border between the screens at x = 200.
        QTest::newRow("area") << "area" << 0u << QRect(150, 20, 100, 60);
        QTest::newRow("second screen") << "screen" << 2u << QRect(200, 0, 200, 200);
        QTest::newRow("window under another") << "window" << 10u << QRect(20, 30, 50, 40);
    }
    void grabs()
    {
        QFETCH(QString, kind);
        QFETCH(quint32, target);
        QFETCH(QRect, area);
        const QFuture<GrabResult> future = kind == QLatin1String("area") ? m_platform->grabArea(area, false)
            : kind == QLatin1String("screen")                            ? m_platform->grabScreen(target, false)
                                                                         : m_platform->grabWindow(target, false);
        const GrabResult grab = finished(future);
        QVERIFY(grab.ok());
        QCOMPARE(grab.image.size(), area.size());
        // Comparing opposite corners catches a shifted or wrongly cut picture. For the first row,
        // pixel (0, 0) must match root pixel (150, 20) and pixel (99, 59) root pixel (249, 79), as
        // QRect's bottomRight is the last pixel inside.
        QCOMPARE(grab.image.pixel(0, 0), m_root.pixel(area.topLeft()));
        QCOMPARE(grab.image.pixel(area.width() - 1, area.height() - 1), m_root.pixel(area.bottomRight()));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<GrabError>("failing"); // what the grabber answers; None: it answers fine
        QTest::addColumn<GrabError>("error");
        // Here the grabber itself fails. In the rows below it is set to answer fine, so the error
        // must come from the target or the missing display.
        QTest::newRow("server gone") << "area" << GrabError::ServerGone << GrabError::ServerGone;
        QTest::newRow("window gone") << "window 99" << GrabError::None << GrabError::WindowGone;
        QTest::newRow("unknown screen") << "screen 7" << GrabError::None << GrabError::OutsideScreen;
        QTest::newRow("no display") << "disconnected" << GrabError::None << GrabError::NoDisplay;
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(GrabError, failing);
        QFETCH(GrabError, error);
        m_platform->failGrabs(failing);
        if (kind == QLatin1String("disconnected"))
            m_platform->disconnect();
        // "area" and "disconnected" both end in the last branch. Its area lies inside screen 1, so
        // nothing but the prepared failure can make it fail.
        const QFuture<GrabResult> future = kind == QLatin1String("window 99") ? m_platform->grabWindow(99, false)
            : kind == QLatin1String("screen 7")                               ? m_platform->grabScreen(7, false)
                                                : m_platform->grabArea(QRect(0, 0, 8, 8), false);
        const GrabResult grab = finished(future);
        QVERIFY(!grab.ok());
        QCOMPARE(grab.error, error);
        QVERIFY(grab.image.isNull());
    }

    // A grab cancelled before it began never reaches the grabber and ends without a result; the one
    // under way is not disturbed.
    void cancel_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("the future") << false;
        QTest::newRow("every waiting grab") << true;
    }
    void cancel()
    {
        QFETCH(bool, all);
        // Must come before the requests: it keeps the first grab from finishing, so the second has
        // to wait behind it.
        m_platform->holdGrabs();
        QFuture<GrabResult> first = m_platform->grabArea(QRect(0, 0, 10, 10), false);
        QFuture<GrabResult> second = m_platform->grabArea(QRect(10, 10, 10, 10), false);
        // The first grab must be under way before anything is cancelled; otherwise cancelGrabs
        // could find both still waiting and end the first one too.
        QTRY_COMPARE(m_platform->begunGrabs(), 1);
        if (all)
            m_platform->cancelGrabs();
        else
            second.cancel();
        // Lets the held grab finish; without this, waiting for the first future would not return.
        m_platform->release();
        QVERIFY(finished(first).ok());
        // Waits directly instead of through finished, because this future has no result to fetch.
        second.waitForFinished();
        QVERIFY(second.isCanceled());
        QCOMPARE(second.resultCount(), 0);
        // Still one after both futures have ended: the cancelled grab was dropped from the queue,
        // not begun and thrown away.
        QCOMPARE(m_platform->begunGrabs(), 1);
        QCOMPARE(m_platform->grabCount(), 1);
    }

    void screensAndWindows()
    {
        QCOMPARE(m_platform->screen(2)->nativeGeometry, QRect(200, 0, 200, 200));
        QVERIFY(!m_platform->screen(3));
        // Front to back: the small window is in front of the large one.
        QCOMPARE(m_platform->windowAt(QPoint(25, 35))->id, 10u);
        // This point lies only in window 11, which ends at x = 299 and y = 149; the next point is
        // outside both windows.
        QCOMPARE(m_platform->windowAt(QPoint(250, 100))->id, 11u);
        QVERIFY(!m_platform->windowAt(QPoint(350, 180)));
        // The window list set in init is not cleared by the test, so the empty answers come from
        // the lost display alone.
        m_platform->disconnect();
        QVERIFY(m_platform->windows().isEmpty());
        QVERIFY(!m_platform->windowAt(QPoint(25, 35)));
    }

    void hotKeys()
    {
        QSignalSpy pressed(m_platform.get(), &CapturePlatform::hotKeyPressed);
        // The rival has to hold the combination before registerHotKey asks for it, or the second
        // registration would succeed.
        m_platform->takeByOthers(0x41, Modifier::ctrl);
        QCOMPARE(
            m_platform->registerHotKey(1, 0x34, Modifier::shift | Modifier::ctrl), CapturePlatform::HotKeyGrab::held);
        QCOMPARE(m_platform->registerHotKey(2, 0x41, Modifier::ctrl), CapturePlatform::HotKeyGrab::taken);
        QVERIFY(m_platform->pressHotKey(1));
        // A refused registration leaves nothing behind: its id cannot be pressed and adds no
        // signal, so the count below stays at one.
        QVERIFY(!m_platform->pressHotKey(2));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.first().first().toInt(), 1);
        m_platform->unregisterHotKeys();
        QVERIFY(!m_platform->pressHotKey(1));
    }

    // A group's combination is refused while anybody else holds it, the program's hot keys and other
    // groups included, and cannot be held at all without a display.
    void hotKeyGroupGrabs_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<CapturePlatform::HotKeyGrab>("grab");
        QTest::newRow("nobody") << "nobody" << CapturePlatform::HotKeyGrab::held;
        QTest::newRow("another program") << "another program" << CapturePlatform::HotKeyGrab::taken;
        QTest::newRow("the program's hot keys") << "hot keys" << CapturePlatform::HotKeyGrab::taken;
        QTest::newRow("another group") << "another group" << CapturePlatform::HotKeyGrab::taken;
        QTest::newRow("no display") << "no display" << CapturePlatform::HotKeyGrab::impossible;
    }
    void hotKeyGroupGrabs()
    {
        QFETCH(QString, holder);
        QFETCH(CapturePlatform::HotKeyGrab, grab);
        constexpr quint32 space = 0x20;
        QObject owner;
        // Made in every row, though only the "another group" row grabs with it; in the others it
        // shows that a group without grabs blocks nobody.
        HotKeyGroup *other = m_platform->hotKeyGroup(&owner);
        if (holder == QLatin1String("another program"))
            m_platform->takeByOthers(space, Modifiers());
        else if (holder == QLatin1String("hot keys"))
            QCOMPARE(m_platform->registerHotKey(1, space, Modifiers()), CapturePlatform::HotKeyGrab::held);
        else if (holder == QLatin1String("another group"))
            QCOMPARE(other->grab(1, space, Modifiers()), CapturePlatform::HotKeyGrab::held);
        else if (holder == QLatin1String("no display"))
            m_platform->disconnect();
        // Asks after the holder has been set up, with a different id, so a refusal is due to the
        // combination and not to the id.
        HotKeyGroup *group = m_platform->hotKeyGroup(&owner);
        QCOMPARE(group->grab(2, space, Modifiers()), grab);
        // Another modifier makes another combination.
        if (grab != CapturePlatform::HotKeyGrab::impossible)
            QCOMPARE(group->grab(3, space, Modifier::shift), CapturePlatform::HotKeyGrab::held);
    }

    // A press reaches the group that holds the combination, with its id, until the group lets go; the
    // program's hot keys stay held through it all, and a group's combination is theirs to refuse.
    void hotKeyGroupPresses()
    {
        constexpr quint32 space = 0x20;
        constexpr quint32 escape = 0xff1b;
        QObject owner;
        HotKeyGroup *group = m_platform->hotKeyGroup(&owner);
        QSignalSpy pressed(group, &HotKeyGroup::pressed);
        QSignalSpy hotKeys(m_platform.get(), &CapturePlatform::hotKeyPressed);
        QCOMPARE(m_platform->registerHotKey(9, 0x34, Modifier::ctrl), CapturePlatform::HotKeyGrab::held);
        QCOMPARE(group->grab(1, space, Modifiers()), CapturePlatform::HotKeyGrab::held);
        QCOMPARE(group->grab(2, escape, Modifiers()), CapturePlatform::HotKeyGrab::held);
        // Refusal works in this direction too: a hot key cannot take what a group holds.
        QCOMPARE(m_platform->registerHotKey(8, escape, Modifiers()), CapturePlatform::HotKeyGrab::taken);
        // Only the asked combinations that are held come back. The group holds space without
        // modifiers, so space with Alt is left out.
        QCOMPARE(m_platform->heldCombinations({ { escape, Modifiers() }, { space, Modifier::alt } }),
            QList<CapturePlatform::KeyCombination>({ { escape, Modifiers() } }));
        QVERIFY(m_platform->pressGroupKey(escape));
        // Shift makes it a combination nobody grabbed, so the press reaches no one and the count
        // stays at one.
        QVERIFY(!m_platform->pressGroupKey(escape, Modifier::shift));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.first().first().toInt(), 2);
        // A group's press is told by the group alone and does not also appear as a hot key of the
        // platform.
        QCOMPARE(hotKeys.count(), 0);
        group->releaseAll();
        QVERIFY(m_platform->groupKeys().isEmpty());
        QVERIFY(!m_platform->pressGroupKey(space));
        QCOMPARE(pressed.count(), 1);
        // Hot key 9 was registered before the group let go, so this shows that releaseAll gives up
        // the group's own grabs only.
        QVERIFY(m_platform->pressHotKey(9));
        QCOMPARE(hotKeys.count(), 1);
        // A group that is gone holds nothing.
        QCOMPARE(group->grab(1, space, Modifiers()), CapturePlatform::HotKeyGrab::held);
        // Deleted without releaseAll, so the grab on space must end with the group itself; hot key
        // 7 can then take the same combination.
        delete group;
        QVERIFY(m_platform->groupKeys().isEmpty());
        QCOMPARE(m_platform->registerHotKey(7, space, Modifiers()), CapturePlatform::HotKeyGrab::held);
    }

    // Turns from another thread are kept in order; a wheel the display refuses, or one without a
    // display, takes none.
    void wheel_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("taken");
        QTest::newRow("takes turns") << "fine" << true;
        QTest::newRow("refuses") << "refusing" << false;
        QTest::newRow("no display") << "disconnected" << false;
    }
    void wheel()
    {
        QFETCH(QString, display);
        QFETCH(bool, taken);
        const std::unique_ptr<PointerWheel> wheel = m_platform->pointerWheel();
        QVERIFY(wheel);
        // The display changes after the wheel was made, so the wheel has to heed its state at each
        // turn, not just when it is created.
        if (display == QLatin1String("refusing"))
            m_platform->failWheel(true);
        else if (display == QLatin1String("disconnected"))
            m_platform->disconnect();
        // Asking for result blocks until the worker is done, so the second turn starts after the
        // first and the expected order is fixed. It also keeps the captured wheel alive while the
        // worker uses it.
        const bool first = QtConcurrent::run([&wheel] { return wheel->scrollDown(QPoint(30, 40), 3); }).result();
        const bool second = QtConcurrent::run([&wheel] { return wheel->scrollDown(QPoint(31, 41), 1); }).result();
        QCOMPARE(first, taken);
        QCOMPARE(second, taken);
        const QList<TestCapturePlatform::WheelTurn> turns = taken
            ? QList<TestCapturePlatform::WheelTurn>({ { QPoint(30, 40), 3 }, { QPoint(31, 41), 1 } })
            : QList<TestCapturePlatform::WheelTurn>();
        QCOMPARE(m_platform->wheelTurns(), turns);
        if (display == QLatin1String("refusing")) {
            // The same wheel object must work again once the display stops refusing. One recorded
            // turn shows that the two refused ones were not kept for later.
            m_platform->failWheel(false);
            QVERIFY(wheel->scrollDown(QPoint(1, 2), 1));
            QCOMPARE(m_platform->wheelTurns().size(), 1);
        }
    }

    void idleSeconds()
    {
        // No value means the idle time is unknown, which differs from zero seconds; a new platform
        // starts that way.
        QVERIFY(!m_platform->idleSeconds());
        m_platform->setIdleSeconds(42.5);
        QCOMPARE(m_platform->idleSeconds(), std::optional<double>(42.5));
        m_platform->setIdleSeconds(std::nullopt);
        QVERIFY(!m_platform->idleSeconds());
    }

    void inputWatch()
    {
        QObject owner;
        InputWatch *watch = m_platform->watchInput(&owner);
        QSignalSpy presses(watch, &InputWatch::buttonPressed);
        m_platform->pressButton(1, QPoint(5, 5));
        QCOMPARE(presses.count(), 0); // not started
        // From here on presses are reported. The earlier one is not delivered late, so the next
        // press brings the count to exactly one.
        QVERIFY(watch->start(InputWatch::Events::buttons));
        m_platform->pressButton(3, QPoint(7, 9));
        QCOMPARE(presses.count(), 1);
        // The position is the signal's second argument, hence index 1.
        QCOMPARE(presses.first().at(1).toPoint(), QPoint(7, 9));
        watch->stop();
        m_platform->pressButton(1, QPoint(5, 5));
        // The press after stop adds nothing, though the watch object still exists.
        QCOMPARE(presses.count(), 1);
    }
};

QTEST_MAIN(CapturePlatformTest)
#include "tst_captureplatform.moc"
