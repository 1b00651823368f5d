/*
 * Checks how a capture is matched to the application it shows. Before each test a new fake window
 * list, a fake platform with its displays and a lookup over both are built, together with an index
 * of the desktop file written once at the start. A test then fills the window list, which it
 * shares with the lookup, and asks by area, by whole display or by window ID. Regions are relative
 * to one display while windows arrive in device pixels of the whole desktop, so the first tests
 * pin down the conversion that the later ones rest on.
 */
#include "CaptureFakes.h"
#include "Framewright/Capture/CaptureAppLookup.h"
#include "Platform/Desktop/DesktopApplicationIndex.h"
#include "Platform/StandIns/TestCapturePlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Only equality matters for these numbers: windows that carry ownPID count as our own, because
// init() hands the same value to the lookup.
constexpr qint32 ownPID = 1000;
constexpr qint32 editorPID = 2000;
constexpr qint32 termPID = 3000;
} // namespace

class CaptureAppLookupTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_apps;
    // Shared with the lookup, so a test can change the windows after the lookup has been built.
    std::shared_ptr<FakeWindowList> m_windows;
    // The lookup gets this as a raw pointer. Declared before m_lookup, it is destroyed after it.
    std::unique_ptr<TestCapturePlatform> m_platform;
    std::unique_ptr<CaptureAppLookup> m_lookup;
    // These IDs must come from the names the fake screens use, since a region finds its display by
    // ID. The tests use 42 as an ID that belongs to no display.
    const quint32 main = displayIdentifier("main");
    const quint32 retina = displayIdentifier("retina");

    // Writes the group header and type itself, so the body holds only further keys. The file is
    // flushed and closed when f leaves scope, before an index can read it. A failed QVERIFY
    // returns from this helper only, but still marks the test as failed.
    void writeApp(const QString &id, const QByteArray &body)
    {
        QFile f(m_apps.filePath(id + ".desktop"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\n" + body);
    }

private Q_SLOTS:
    // Runs once, before the first init(), so the index built for each test finds the file. Windows
    // match it through StartupWMClass, and its base name becomes the expected bundle ID.
    void initTestCase() { writeApp("org.example.Editor", "Name=Example Editor\nStartupWMClass=ExEdit\n"); }

    void init()
    {
        m_windows = std::make_shared<FakeWindowList>();
        m_platform = std::make_unique<TestCapturePlatform>();
        m_platform->setScreens(fakeScreens());
        CaptureAppLookup::Environment e;
        e.windows = m_windows;
        // Searches only the temporary directory, so applications installed on the machine cannot
        // change a result.
        e.applications = std::make_shared<DesktopApplicationIndex>(QStringList { m_apps.path() }, QStringList {});
        e.platform = m_platform.get();
        e.ownPID = ownPID;
        m_lookup = std::make_unique<CaptureAppLookup>(e);
    }

    void windowListSpace()
    {
        // On the retina display device pixels become points; y stays downward from the primary's top.
        m_windows->list = { fakeWindow(1, QRect(1440 + 200, 100, 800, 600), editorPID) };
        const auto listed = m_lookup->windows();
        QCOMPARE(listed.windows.size(), 1);
        QCOMPARE(listed.windows[0].frame, QRectF(1540, 50, 400, 300));
        QCOMPARE(listed.windows[0].ownerPID, editorPID);
        QVERIFY(!listed.windows[0].title.has_value());

        // A region already counts in points, so only the origin of its display is added: nothing
        // on the main display, 1440 on the retina one, where x 10 becomes 1450. An unknown display
        // gives no rectangle instead of an unshifted one.
        QCOMPARE(m_lookup->windowListRect(CaptureRegion(main, QRectF(10, 20, 30, 40))), QRectF(10, 20, 30, 40));
        QCOMPARE(m_lookup->windowListRect(CaptureRegion(retina, QRectF(10, 20, 30, 40))), QRectF(1450, 20, 30, 40));
        QVERIFY(!m_lookup->windowListRect(CaptureRegion(42, QRectF(0, 0, 10, 10))));
    }

    void secondaryAbovePrimary()
    {
        // A display above the primary: negative window-list y, flipped against the primary.
        m_platform->setScreens(m_platform->screens() << fakeScreen("top", QRect(0, -1080, 1920, 1080),
                                   QRect(0, -1080, 1920, 1080), 1, QRectF(0, 900, 1920, 1080), false));
        // The region's y counts down from the top of its own display, which lies at -1080, so 80
        // becomes -1080 + 80 = -1000.
        QCOMPARE(m_lookup->windowListRect(CaptureRegion(displayIdentifier("top"), QRectF(100, 80, 200, 100))),
            QRectF(100, -1000, 200, 100));
        // Covers y -1050 to -650 and x 50 to 650, so it holds the converted area of y -1000 to
        // -900 and x 100 to 300. A flip with the wrong sign would miss it.
        m_windows->list = { fakeWindow(1, QRect(50, -1050, 600, 400), editorPID, "Notes", "exedit", "ExEdit") };
        const auto app = m_lookup->appForArea(CaptureRegion(displayIdentifier("top"), QRectF(100, 80, 200, 100)));
        QVERIFY(app);
        QCOMPARE(app->name, QStringLiteral("Example Editor"));
    }

    void areas_data()
    {
        QTest::addColumn<QList<WindowInfo>>("windows");
        QTest::addColumn<QRectF>("area"); // on the main display
        QTest::addColumn<QString>("name"); // empty: none
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("title");
        // Base window for several rows, which copy it and change one property, so that a different
        // result can only come from that property.
        const WindowInfo editor
            = fakeWindow(1, QRect(0, 0, 800, 600), editorPID, "Draft.txt — Example Editor", "exedit", "ExEdit");
        QTest::newRow("the window under the area, named by its desktop file")
            << QList<WindowInfo> { editor } << QRectF(100, 100, 200, 200) << "Example Editor"
            << "org.example.Editor"
            << "Draft.txt — Example Editor";
        // Without a matching desktop file the class part, XTerm, gives the name and the instance
        // part, xterm, the ID.
        QTest::newRow("no desktop file: WM_CLASS names it")
            << QList<WindowInfo> { fakeWindow(2, QRect(0, 0, 800, 600), termPID, "bash", "xterm", "XTerm") }
            << QRectF(100, 100, 200, 200) << "XTerm"
            << "xterm"
            << "bash";
        // The list runs from front to back. Both windows cover the area, so the editor is found
        // only if the one with ownPID is skipped and the search goes on behind it.
        QTest::newRow("our own panel in front is passed over")
            << QList<WindowInfo> { fakeWindow(3, QRect(0, 0, 800, 600), ownPID, "HUD"), editor }
            << QRectF(100, 100, 200, 200) << "Example Editor"
            << "org.example.Editor"
            << "Draft.txt — Example Editor";
        QTest::newRow("only our own windows")
            << QList<WindowInfo> { fakeWindow(3, QRect(0, 0, 800, 600), ownPID) } << QRectF(100, 100, 200, 200) << ""
            << ""
            << "";
        // The editor ends at 800 x 600 and the area starts at 1000, 700, so they do not touch.
        QTest::newRow("over the desktop") << QList<WindowInfo> { editor } << QRectF(1000, 700, 200, 100) << ""
                                          << ""
                                          << "";
        // One short side is enough: the window is 39 wide but 300 high, and it is ignored although
        // it fills the area exactly.
        QTest::newRow("windows smaller than 40 points")
            << QList<WindowInfo> { fakeWindow(4, QRect(100, 100, 39, 300), termPID, "t", "xterm", "XTerm") }
            << QRectF(100, 100, 39, 300) << ""
            << ""
            << "";
        WindowInfo invisible = editor;
        invisible.alpha = 0;
        QTest::newRow("an invisible window") << QList<WindowInfo> { invisible } << QRectF(100, 100, 200, 200) << ""
                                             << ""
                                             << "";
        WindowInfo untitled = editor;
        untitled.title = QString();
        QTest::newRow("a window without a name")
            << QList<WindowInfo> { untitled } << QRectF(100, 100, 200, 200) << "Example Editor"
            << "org.example.Editor"
            << "";
        // The window keeps its PID and title. Without either part of WM_CLASS these are not enough
        // to name an application.
        WindowInfo nameless = editor;
        nameless.instanceName.clear();
        nameless.className.clear();
        QTest::newRow("a window of no application")
            << QList<WindowInfo> { nameless } << QRectF(100, 100, 200, 200) << ""
            << ""
            << "";
    }
    void areas()
    {
        QFETCH(QList<WindowInfo>, windows);
        QFETCH(QRectF, area);
        QFETCH(QString, name);
        QFETCH(QString, bundleID);
        QFETCH(QString, title);
        m_windows->list = windows;
        const auto app = m_lookup->appForArea(CaptureRegion(main, area));
        // An empty name in the row means that no application may be found. Otherwise a missing ID
        // or title is compared as an empty string, so the rows need no optional columns.
        QCOMPARE(app.has_value(), !name.isEmpty());
        if (app) {
            QCOMPARE(app->name, name);
            QCOMPARE(app->bundleID.value_or(QString()), bundleID);
            QCOMPARE(app->windowTitle.value_or(QString()), title);
        }
    }

    // The active window is given by its ID. The editor covers only 300 x 150 of 1440 x 900, about
    // 3.5 percent, so it can win only by being active.
    void wholeDisplayPrefersTheFrontmostApplication()
    {
        // The terminal covers most of the display, but the editor is the active application.
        m_windows->list = { fakeWindow(2, QRect(0, 0, 1440, 900), termPID, "bash", "xterm", "XTerm"),
            fakeWindow(1, QRect(1000, 700, 300, 150), editorPID, "Small", "exedit", "ExEdit") };
        m_windows->active = 1;
        const CaptureRegion display(main, QRectF(0, 0, 1440, 900));
        QCOMPARE(m_lookup->appForScreen(display)->name, QStringLiteral("Example Editor"));
        // Our own window active: the vote decides.
        m_windows->list.prepend(fakeWindow(3, QRect(0, 0, 100, 100), ownPID));
        m_windows->active = 3;
        QCOMPARE(m_lookup->appForScreen(display)->name, QStringLiteral("XTerm"));
        // No window in the list has the ID 0, so there is no active application and the result is
        // the same as with our own window active.
        m_windows->active = 0;
        QCOMPARE(m_lookup->appForScreen(display)->name, QStringLiteral("XTerm"));
        QVERIFY(!m_lookup->appForScreen(CaptureRegion(42, QRectF(0, 0, 10, 10))));
    }

    // Looks up by window ID, without the filter on our own windows that the area search applies.
    // An ID not in the list gives no application.
    void windowCaptureTarget()
    {
        m_windows->list = { fakeWindow(3, QRect(0, 0, 100, 100), ownPID, "Library", "lumatrope", "Lumatrope"),
            fakeWindow(1, QRect(0, 0, 800, 600), editorPID, "Draft", "exedit", "ExEdit") };
        QCOMPARE(m_lookup->appForWindow(1)->name, QStringLiteral("Example Editor"));
        QCOMPARE(m_lookup->appForWindow(1)->windowTitle, std::optional<QString>("Draft"));
        // A window picked on purpose may be our own.
        QCOMPARE(m_lookup->appForWindow(3)->name, QStringLiteral("Lumatrope"));
        QVERIFY(!m_lookup->appForWindow(99));
    }

    void aQueryReadsTheWindowsWhereAndWhenItRuns()
    {
        // The displays are read when the query is made, the windows when it runs, on a worker and
        // after the lookup is gone.
        const CaptureAppQuery area = m_lookup->areaQuery(CaptureRegion(main, QRectF(0, 0, 100, 100)));
        const CaptureAppQuery screen = m_lookup->screenQuery(CaptureRegion(main, QRectF(0, 0, 1440, 900)));
        // An unknown display still gives a query that can be called; it just finds nothing.
        const CaptureAppQuery nowhere = m_lookup->areaQuery(CaptureRegion(42, QRectF(0, 0, 10, 10)));
        m_platform->setScreens({});
        m_lookup.reset();
        // Filled only now, so a query that had read the windows when it was made would find none.
        m_windows->list = { fakeWindow(1, QRect(0, 0, 800, 600), editorPID, "Draft", "exedit", "ExEdit") };
        // result() blocks until the query has finished, so the test does not change the window
        // list while it is being read.
        const auto onWorker = [](const CaptureAppQuery &query) { return QtConcurrent::run(query).result(); };
        QCOMPARE(onWorker(area)->name, QStringLiteral("Example Editor"));
        QCOMPARE(onWorker(screen)->name, QStringLiteral("Example Editor"));
        QVERIFY(!onWorker(nowhere));
    }

    // The window is there, but without a display neither the region nor the window's device pixels
    // can be converted. Both calls come back empty instead of failing.
    void noScreensNoWindows()
    {
        m_windows->list = { fakeWindow(1, QRect(0, 0, 800, 600), editorPID, "Draft", "exedit", "ExEdit") };
        m_platform->setScreens({});
        QVERIFY(!m_lookup->appForArea(CaptureRegion(main, QRectF(0, 0, 100, 100))));
        QVERIFY(m_lookup->windows().windows.isEmpty());
    }
};

// Needs no window system, as windows and displays are fakes.
QTEST_GUILESS_MAIN(CaptureAppLookupTest)
#include "tst_captureapplookup.moc"
