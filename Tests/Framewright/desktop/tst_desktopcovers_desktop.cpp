#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>

#include <xcb/xcb.h>

using namespace ProgramDriver;

namespace {

const QColor wallpaper(QStringLiteral("#204060"));

// Marks a window as the desktop's own (where a file manager draws the desktop icons) before it maps.
// The type is written on Qt's own connection, after the one Qt writes as it makes the window: on a
// connection of our own the two could reach the server in either order.
bool markAsDesktop(QWindow &window)
{
    window.create();
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const auto intern = [c](const char *name) {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    };
    const xcb_atom_t type = intern("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = intern("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), type, XCB_ATOM_ATOM, 32, 1, &desktop);
    xcb_flush(c);
    return true;
}

} // namespace

// The desktop covers with the real program: the user's toggle, and a capture that hides the desktop
// icons while it runs, over a desktop window of a known picture and an ordinary window above it.
class DesktopCoversDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_desktop;
    std::unique_ptr<PatternWindow> m_window;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QRect m_windowFrame { 600, 300, 300, 200 };

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QImage stored(const LibraryItem &item) const { return QImage(LibraryHistoryStore(libraryRoot()).filePath(item)); }
    QColor shownAt(QPoint at) const
    {
        return QColor(m_grabber->grabArea(QRect(at, QSize(1, 1)), false).image.pixel(0, 0));
    }
    bool desktopCovered() const { return shownAt(QPoint(100, 100)) == wallpaper; }
    bool desktopShown() const { return shownAt(QPoint(100, 100)) == QColor(m_desktop->picture().pixel(100, 100)); }
    QStringList named(const QString &pattern) const { return windowsNamed(m_program.processId(), pattern); }
    // Whether the top-level window holding `lower` (its window manager's frame, where it has one) is
    // stacked under the one holding `upper`.
    static bool stackedBelow(quint32 lower, quint32 upper)
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        if (!c)
            return false;
        xcb_window_t root = XCB_WINDOW_NONE;
        const auto topLevel = [c, &root](xcb_window_t window) {
            for (int depth = 0; depth < 16; ++depth) {
                xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
                if (!tree)
                    return xcb_window_t(XCB_WINDOW_NONE);
                root = tree->root;
                const xcb_window_t parent = tree->parent;
                free(tree);
                if (parent == root || parent == XCB_WINDOW_NONE)
                    return window;
                window = parent;
            }
            return xcb_window_t(XCB_WINDOW_NONE);
        };
        const xcb_window_t lowerTop = topLevel(lower);
        const xcb_window_t upperTop = topLevel(upper);
        if (lowerTop == XCB_WINDOW_NONE || upperTop == XCB_WINDOW_NONE || root == XCB_WINDOW_NONE)
            return false;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree)
            return false;
        // Bottom first.
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        const auto at
            = [&](xcb_window_t window) { return int(std::find(children, children + count, window) - children); };
        const bool below = at(lowerTop) < at(upperTop) && at(upperTop) < count;
        free(tree);
        return below;
    }
    bool windowShown() const
    {
        return samePixels(m_grabber->grabArea(m_windowFrame, false).image, m_window->picture());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_desktop = std::make_unique<PatternWindow>(PatternWindow::pattern(QSize(1920, 1080)));
        QVERIFY(markAsDesktop(*m_desktop));
        m_desktop->setPosition(0, 0);
        m_desktop->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_desktop.get()));
        m_window = PatternWindow::showSolid(m_windowFrame, Qt::darkYellow, Qt::X11BypassWindowManagerHint);
        QVERIFY(m_window);
        QTRY_VERIFY(desktopShown());
        QTRY_VERIFY(windowShown());
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("globalShortcuts"),
                QVariantMap { { QStringLiteral("desktop"),
                    QVariantList { qint64(KeyCodes::raw(KeyCode::digit9)),
                        qint64(ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super)) } } }));
            QVERIFY(preferences.set(QStringLiteral("desktopHideIconsWhileCapturing"), true));
            QVERIFY(preferences.set(QStringLiteral("desktopWallpaper"), QStringLiteral("color")));
            QVERIFY(preferences.set(QStringLiteral("desktopWallpaperColor"), wallpaper.name()));
        }
        QVERIFY(startProgram(m_program));
        QVERIFY(closeLaunchLibraryWindow(m_program.processId()));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aCaptureShowsTheWallpaperWhereTheIconsAre()
    {
        QVERIFY(xdotool({ "mousemove", "500", "500" }));
        // The program takes its hot keys a moment after it starts.
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+3"), [this] { return !records(libraryRoot()).isEmpty(); }));
        const QImage image = stored(records(libraryRoot()).last());
        QCOMPARE(image.size(), QSize(1920, 1080));
        QCOMPARE(QColor(image.pixel(100, 100)), wallpaper);
        QCOMPARE(QColor(image.pixel(1800, 1000)), wallpaper);
        QVERIFY(samePixels(image.copy(m_windowFrame), m_window->picture()));
        // The covers leave once the capture is over.
        QTRY_VERIFY_WITH_TIMEOUT(desktopShown(), 5000);
    }

    void theUserTogglesTheCovers()
    {
        QVERIFY(xdotool({ "key", "ctrl+alt+super+9" }));
        QTRY_VERIFY_WITH_TIMEOUT(desktopCovered(), 5000);
        // Ordinary windows stay above the covers, and the covers stay while nothing else happens. The
        // window is this process's: it repaints what the covers' mapping exposed once events run.
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 5000);
        QTest::qWait(800);
        QVERIFY(desktopCovered());
        QVERIFY(xdotool({ "key", "ctrl+alt+super+9" }));
        QTRY_VERIFY_WITH_TIMEOUT(desktopShown(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 5000);
    }

    // With nothing else on the desktop the covers were the last windows mapped and ended on top: the
    // screen one flat colour, the tray and its way back to Show Desktop Icons under it. The panel
    // and the windows the window manager keeps stay in front of the covers.
    void onAnEmptyDesktopThePanelAndWindowsStayInFront()
    {
        m_desktop->hide();
        m_window->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!desktopShown(), 5000);
        // The panel is the largest of the tray host's windows; the others are its hidden helpers.
        std::optional<quint32> panel;
        int panelArea = 0;
        const QByteArray found = output(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--class", "trayer" });
        for (const QByteArray &id : found.trimmed().split('\n')) {
            const std::optional<QRect> frame = windowGeometry(QString::fromLatin1(id));
            if (frame && QRect(0, 0, 1920, 1080).contains(*frame) && frame->width() * frame->height() > panelArea) {
                panel = id.toUInt();
                panelArea = frame->width() * frame->height();
            }
        }
        QVERIFY2(panel, "the harness's panel is not there");

        QVERIFY(xdotool({ "key", "ctrl+alt+super+9" }));
        QTRY_VERIFY_WITH_TIMEOUT(desktopCovered(), 5000);
        const QStringList covers = named(QStringLiteral("^Desktop Cover$"));
        QCOMPARE(covers.size(), 1);
        const quint32 cover = covers.first().toUInt();
        // Long enough for a late restack by the window manager to show.
        QTest::qWait(800);
        QVERIFY(desktopCovered());
        // The panel here draws what lies under it, so what it shows cannot tell; the stacking can.
        QVERIFY2(stackedBelow(cover, *panel), "the desktop cover is above the panel");

        // A window the window manager keeps, opened and closed over the covers.
        const QRect managedFrame(300, 600, 240, 160);
        const QColor managedColour(0xc0, 0x30, 0x60);
        auto managed = PatternWindow::showSolid(managedFrame, managedColour);
        QVERIFY(managed);
        QTRY_COMPARE_WITH_TIMEOUT(shownAt(managedFrame.center()), managedColour, 5000);
        QVERIFY2(stackedBelow(cover, quint32(managed->winId())), "the desktop cover is above a window");
        managed.reset();
        QTRY_COMPARE_WITH_TIMEOUT(shownAt(managedFrame.center()), wallpaper, 5000);
        QVERIFY2(stackedBelow(cover, *panel), "the desktop cover rose above the panel");

        QVERIFY(xdotool({ "key", "ctrl+alt+super+9" }));
        QTRY_VERIFY_WITH_TIMEOUT(!desktopCovered(), 5000);
        m_desktop->show();
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(desktopShown(), 5000);
    }
};

QTEST_MAIN(DesktopCoversDesktopTest)
#include "tst_desktopcovers_desktop.moc"
