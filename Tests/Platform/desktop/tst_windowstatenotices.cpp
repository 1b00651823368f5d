/*
 * Checks a native event filter that a predicate on window ids steers: a true result keeps the
 * event from Qt, false lets it through. Two tests hand it events built in memory, so no window has
 * to exist for them. The last one uses a real widget to show that showing and activating still
 * work.
 */
#include "Platform/X11/QtConnection.h"
#include "Platform/X11/Windows/WindowStateNotices.h"

#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

// Which notices are kept from Qt: the state properties of the named windows, nothing else.
class WindowStateNoticesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyStateNoticesOfNamedWindowsStop_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("WM_STATE of a named window") << QByteArray("WM_STATE") << true << true;
        QTest::newRow("_NET_WM_STATE of a named window") << QByteArray("_NET_WM_STATE") << true << true;
        QTest::newRow("another property of a named window") << QByteArray("_NET_WM_NAME") << true << false;
        QTest::newRow("WM_STATE of another window") << QByteArray("WM_STATE") << false << false;
        QTest::newRow("_NET_WM_STATE of another window") << QByteArray("_NET_WM_STATE") << false << false;
    }
    void onlyStateNoticesOfNamedWindowsStop()
    {
        QFETCH(QByteArray, property);
        QFETCH(bool, named);
        QFETCH(bool, stopped);
        // Serves only as a number for the predicate to match; quiet + 1 plays the window that is
        // not named.
        constexpr quint32 quiet = 0x1234567;
        WindowStateNotices notices([](quint32 window) { return window == quiet; });
        xcb_property_notify_event_t event {};
        event.response_type = XCB_PROPERTY_NOTIFY;
        event.window = named ? quiet : quiet + 1;
        event.atom = QtConnection::atom(property.constData());
        // A zero atom names no property, and the rows that expect an event to pass could then
        // succeed without testing their property.
        QVERIFY(event.atom);
        QCOMPARE(notices.nativeEventFilter("xcb_generic_event_t", &event, nullptr), stopped);
    }

    void otherEventsPass()
    {
        // The predicate accepts every window, so only the kind of event can let this one through.
        WindowStateNotices notices([](quint32) { return true; });
        xcb_configure_notify_event_t event {};
        event.response_type = XCB_CONFIGURE_NOTIFY;
        QVERIFY(!notices.nativeEventFilter("xcb_generic_event_t", &event, nullptr));
    }

    // A window whose state notices stop here still maps, is shown by the window manager and takes
    // the focus it is given.
    void aQuietWindowStillShows()
    {
        QWidget window;
        window.setGeometry(100, 100, 200, 120);
        // Asking for the id makes the native window now, so the predicate can name it before it is
        // shown.
        window.winId();
        const auto id = quint32(window.winId());
        // Comes before show(), since the window manager writes WM_STATE as the window is mapped.
        WindowStateNotices notices([id](quint32 w) { return w == id; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.windowState(), Qt::WindowNoState);
    }
};

QTEST_MAIN(WindowStateNoticesTest)
#include "tst_windowstatenotices.moc"
