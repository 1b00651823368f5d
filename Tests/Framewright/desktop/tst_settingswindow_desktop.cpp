#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/ProgramDriver.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace ProgramDriver;

namespace {

// The values a preferences file holds, as the program reads them.
QVariantMap json(const QByteArray &bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    return PreferencesStore(path).persistentValues();
}

// The keys whose values differ between two versions of the preferences file.
QStringList changedKeys(const QByteArray &before, const QByteArray &after)
{
    const QVariantMap a = json(before);
    const QVariantMap b = json(after);
    QStringList keys;
    for (const QString &key : a.keys() + b.keys()) {
        if (a.value(key) != b.value(key) && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

} // namespace

// The settings window of the real program, driven as a user drives it: from the tray menu and the
// window's own menu bar, with the keyboard, against the preferences file on disk.
class SettingsWindowTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<XcbScreenGrabber> m_grabber;

    QString preferencesPath() const { return PreferencesStore::standardFilePath(); }
    QByteArray preferencesBytes() const
    {
        QFile file(preferencesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString autostartFile() const
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/lumatrope.desktop");
    }

    QString settingsWindow(const QString &title) const
    {
        const QStringList windows = windowsTitled(m_program.processId(), title);
        return windows.size() == 1 ? windows.first() : QString();
    }
    int settingsWindowCount() const
    {
        int count = 0;
        for (const char *title : { "General", "Screenshots", "Quick Access", "Recording", "Shortcuts", "About" })
            count += int(windowsTitled(m_program.processId(), QString::fromUtf8(title)).size());
        return count;
    }

    // The one settings window on screen, whatever its pane; empty when none or several are.
    QString shownSettingsWindow() const
    {
        QStringList shown;
        for (const char *title : { "General", "Screenshots", "Quick Access", "Recording", "Shortcuts", "About" })
            shown += windowsTitled(m_program.processId(), QString::fromUtf8(title));
        return shown.size() == 1 ? shown.first() : QString();
    }

    // Opens the tray menu and chooses an item counted from the bottom (1 is the last).
    bool chooseFromTrayMenuBottom(int fromBottom)
    {
        // The library window opens at launch too: the driver tells the icon by its size.
        return chooseFromTrayMenu(m_program.processId(), QStringList(fromBottom, QStringLiteral("Up")));
    }

    bool openSettingsFromTray(const QString &expectedTitle)
    {
        // "Settings…" is the item above "Quit Lumatrope".
        if (chooseFromTrayMenuBottom(2)
            && QTest::qWaitFor([&] { return !settingsWindow(expectedTitle).isEmpty(); }, 10000))
            return true;
        // Another item chosen shows as another window.
        QStringList shown;
        for (const QString &window : visibleWindows(m_program.processId()))
            shown.append(QString::fromUtf8(output(QStringLiteral("xdotool"), { "getwindowname", window }).trimmed()));
        qWarning() << "the program shows" << shown;
        return false;
    }

    bool focus(const QString &window)
    {
        return xdotool({ "windowactivate", "--sync", window }) || xdotool({ "windowfocus", "--sync", window });
    }

    bool keys(const QStringList &strokes)
    {
        for (const QString &stroke : strokes) {
            if (!xdotool({ "key", "--clearmodifiers", stroke }))
                return false;
        }
        return true;
    }

    // Chooses a pane with the keyboard in the sidebar, after a click on its empty part below the
    // rows gives it the focus.
    bool choosePane(const QString &window, int row, const QString &title)
    {
        if (!focus(window) || !xdotool({ "mousemove", "--window", window, "100", "500", "click", "1" }))
            return false;
        QStringList strokes { "Home" };
        for (int i = 0; i < row; ++i)
            strokes.append(QStringLiteral("Down"));
        return keys(strokes) && QTest::qWaitFor([&] { return !settingsWindow(title).isEmpty(); }, 5000);
    }

    // Presses the keys and waits until the preferences file changed; answers the changed keys.
    QStringList editAndWait(const QStringList &strokes)
    {
        const QByteArray before = preferencesBytes();
        if (!keys(strokes))
            return { QStringLiteral("<xdotool failed>") };
        if (!QTest::qWaitFor([&] { return preferencesBytes() != before; }, 5000))
            return {};
        return changedKeys(before, preferencesBytes());
    }

    QRgb windowPixel(const QString &window, QPoint at)
    {
        const QByteArray geometry = output(QStringLiteral("xdotool"), { "getwindowgeometry", window });
        // "Position: X,Y (screen: 0)"
        const int start = geometry.indexOf("Position: ") + 10;
        const QList<QByteArray> xy = geometry.mid(start, geometry.indexOf(' ', start) - start).split(',');
        const QPoint origin(xy.value(0).toInt(), xy.value(1).toInt());
        const GrabResult grab = m_grabber->grabArea(QRect(origin + at, QSize(1, 1)), false);
        return grab.ok() ? grab.image.pixel(0, 0) : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        {
            PreferencesStore preferences(preferencesPath());
            QVERIFY(preferences.set(QStringLiteral("screenshotFormat"), QStringLiteral("gif")));
        }
        QVERIFY(startProgram(m_program));
        // The launch ends with the library window, which the window manager then activates: a menu
        // open at that moment closes.
        QStringList library;
        QTRY_VERIFY_WITH_TIMEOUT(
            (library = windowsTitled(m_program.processId(), QStringLiteral("All Captures"))).size() == 1, 20000);
        (void)QTest::qWaitFor([&] { return activeWindow() == library.first().toULongLong(); }, 5000);
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    // Settings… opens the window on General; every pane shown in turn writes nothing; Help ›
    // Keyboard Shortcuts switches the one window; after a close the window comes back on that pane.
    void openSwitchAndReopen()
    {
        const QByteArray before = preferencesBytes();
        QVERIFY(openSettingsFromTray(QStringLiteral("General")));
        const QString window = settingsWindow(QStringLiteral("General"));
        const QStringList titles { "General", "Screenshots", "Quick Access", "Recording", "Shortcuts", "About" };
        for (int row = 0; row < titles.size(); ++row)
            QVERIFY2(choosePane(window, row, titles.at(row)), qPrintable(titles.at(row)));
        QVERIFY(choosePane(window, 0, QStringLiteral("General")));
        QCOMPARE(preferencesBytes(), before);

        // Settings carries no menu bar; the library's does. Help is its last menu: open the first, go left
        // once, and take Keyboard Shortcuts, its third item.
        const QString library = windowsTitled(m_program.processId(), QStringLiteral("All Captures")).value(0);
        QVERIFY(!library.isEmpty());
        QVERIFY(focus(library));
        QVERIFY(xdotool({ "mousemove", "--window", library, "20", "10", "click", "1" }));
        QVERIFY(QTest::qWaitFor([] { return !keyboardIsFree(); }, 5000));
        QVERIFY(keys({ "Left", "Down", "Down", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(!settingsWindow(QStringLiteral("Shortcuts")).isEmpty(), 5000);
        QCOMPARE(settingsWindow(QStringLiteral("Shortcuts")), window);
        QCOMPARE(settingsWindowCount(), 1);

        QVERIFY(focus(window));
        QVERIFY(keys({ "ctrl+w" }));
        QVERIFY(QTest::qWaitFor([&] { return settingsWindowCount() == 0; }, 5000));
        QVERIFY(openSettingsFromTray(QStringLiteral("Shortcuts")));
        QCOMPARE(settingsWindowCount(), 1);
        // The value no choice names is still stored.
        QCOMPARE(json(preferencesBytes()).value(QStringLiteral("screenshotFormat")).toString(), QStringLiteral("gif"));
    }

    // One control of each kind, used once: the file differs in that key alone.
    void eachControlWritesItsKey()
    {
        QString window;
        QTRY_VERIFY((window = settingsWindow(QStringLiteral("Shortcuts"))).size() > 0);
        QVERIFY(choosePane(window, 2, QStringLiteral("Quick Access")));
        QCOMPARE(editAndWait({ "Tab", "Down" }), QStringList { "quickAccessEdge" });
        QCOMPARE(editAndWait({ "Tab", "Right" }), QStringList { "quickAccessCardSize" });
        QCOMPARE(editAndWait({ "Tab", "space" }), QStringList { "quickAccessFollowsPointer" });
        const QVariantMap stored = json(preferencesBytes());
        QCOMPARE(stored.value(QStringLiteral("quickAccessEdge")).toString(), QStringLiteral("right"));
        QCOMPARE(stored.value(QStringLiteral("quickAccessCardSize")).toLongLong(), 3);
        QCOMPARE(stored.value(QStringLiteral("quickAccessFollowsPointer")).toBool(), false);

        // The self-timer's stepper is the tenth control of the Screenshots pane (after the search
        // section's two).
        QVERIFY(choosePane(window, 1, QStringLiteral("Screenshots")));
        QStringList toStepper(10, QStringLiteral("Tab"));
        toStepper.append(QStringLiteral("Up"));
        QCOMPARE(editAndWait(toStepper), QStringList { "selfTimerSeconds" });
        QCOMPARE(json(preferencesBytes()).value(QStringLiteral("selfTimerSeconds")).toLongLong(), 4);
    }

    // "Dark" repaints the open window; "Open at login" writes and removes the autostart entry.
    void generalPaneAppearanceAndLogin()
    {
        QString window;
        QTRY_VERIFY((window = settingsWindow(QStringLiteral("Screenshots"))).size() > 0);
        QVERIFY(choosePane(window, 0, QStringLiteral("General")));
        const QPoint probe(100, 500); // the sidebar, below its rows
        const QRgb light = windowPixel(window, probe);
        QCOMPARE(editAndWait({ "Tab", "Tab", "Down" }), QStringList { "appearance" });
        QCOMPARE(editAndWait({ "Down" }), QStringList { "appearance" });
        QCOMPARE(json(preferencesBytes()).value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
        QTRY_VERIFY_WITH_TIMEOUT(qGray(windowPixel(window, probe)) < qGray(light) - 60, 5000);

        QVERIFY(!QFile::exists(autostartFile()));
        QVERIFY(keys({ "shift+Tab", "space" }));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(autostartFile()), 5000);
        QVERIFY(keys({ "space" }));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(autostartFile()), 5000);
    }

    // A shortcut recorded from key presses: the program's own hot key is recorded rather than
    // started; a new key lands under globalShortcuts and captures; Restore Defaults brings the old
    // key back.
    void recordedShortcutCaptures()
    {
        QString window;
        QTRY_VERIFY((window = settingsWindow(QStringLiteral("General"))).size() > 0);
        QVERIFY(choosePane(window, 4, QStringLiteral("Shortcuts")));
        // Search field, All in One, Capture Area.
        QVERIFY(keys({ "Tab", "Tab", "Tab", "space" }));
        // Capture Area's own key: recorded (as it was), no selection starts.
        QVERIFY(keys({ "ctrl+alt+super+4" }));
        QTest::qWait(500);
        QVERIFY(keyboardIsFree());
        QVERIFY(!json(preferencesBytes()).contains(QStringLiteral("globalShortcuts")));

        QVERIFY(keys({ "space" }));
        QCOMPARE(editAndWait({ "ctrl+alt+super+k" }), QStringList { "globalShortcuts" });
        QVERIFY(json(preferencesBytes()).value(QStringLiteral("globalShortcuts")).toMap().size() == 1);

        // The new key starts an area selection, which takes the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(
            xdotool({ "key", "ctrl+alt+super+k" }) && QTest::qWaitFor([] { return !keyboardIsFree(); }, 1000), 15000);
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);

        // Restore Defaults is the last control of the pane: Shift+Tab from the sidebar reaches it.
        QVERIFY(choosePane(window, 4, QStringLiteral("Shortcuts")));
        QCOMPARE(editAndWait({ "shift+Tab", "space" }), QStringList { "globalShortcuts" });
        QVERIFY(!json(preferencesBytes()).contains(QStringLiteral("globalShortcuts")));
    }

    void wheelOverUnfocusedControls_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::newRow("recording") << 3 << "Recording";
        QTest::newRow("screenshots") << 1 << "Screenshots";
    }

    // The wheel rolled down the column of controls, while the sidebar has the focus, scrolls the
    // pane and changes no setting: a combo box or stepper under the pointer takes the wheel only
    // once it has the focus.
    void wheelOverUnfocusedControls()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        if (settingsWindowCount() == 0)
            QVERIFY(chooseFromTrayMenuBottom(2));
        QString window;
        QVERIFY(QTest::qWaitFor([&] { return !(window = shownSettingsWindow()).isEmpty(); }, 10000));
        QVERIFY(choosePane(window, row, title));
        const std::optional<QRect> area = ownArea(window);
        QVERIFY(area);
        const QRect pane(area->x() + area->width() / 2, area->y(), area->width() / 2, area->height());
        const GrabResult before = m_grabber->grabArea(pane, false);
        QVERIFY(before.ok());
        const QByteArray stored = preferencesBytes();
        const QString x = QString::number(area->width() - 80);
        for (int y = 40; y < area->height() - 20; y += 24) {
            QVERIFY(xdotool({ "mousemove", "--window", window, x, QString::number(y) }));
            QVERIFY(xdotool({ "click", "5" }));
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_grabber->grabArea(pane, false).image != before.image, 5000);
        QCOMPARE(changedKeys(stored, preferencesBytes()), QStringList());
        QVERIFY(settingsWindow(title) == window);
    }

    void minimisedWindowComesBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title"); // empty: the pane it was on
        QTest::newRow("Settings… in the tray") << "settings"
                                               << "";
        QTest::newRow("About Lumatrope") << "about"
                                         << "About";
        QTest::newRow("Help › Keyboard Shortcuts") << "shortcuts"
                                                   << "Shortcuts";
    }

    // A minimised settings window is brought back on screen by each command that shows it.
    void minimisedWindowComesBack()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        if (settingsWindowCount() == 0)
            QVERIFY(chooseFromTrayMenuBottom(2));
        QString window;
        QVERIFY(QTest::qWaitFor([&] { return !(window = shownSettingsWindow()).isEmpty(); }, 10000));
        QVERIFY(xdotool({ "windowminimize", "--sync", window }));
        QVERIFY(QTest::qWaitFor([&] { return settingsWindowCount() == 0; }, 5000));

        if (command == u"settings") {
            QVERIFY(chooseFromTrayMenuBottom(2));
        } else {
            // The commands of the main menu, from the library window's menu bar.
            const QStringList library = windowsTitled(m_program.processId(), QStringLiteral("All Captures"));
            QCOMPARE(library.size(), 1);
            QVERIFY(focus(library.first()));
            QVERIFY(xdotool({ "mousemove", "--window", library.first(), "20", "10", "click", "1" }));
            QVERIFY(QTest::qWaitFor([] { return !keyboardIsFree(); }, 5000));
            // Both are in Help, the last menu: going left into it marks its first item. About is its last
            // item, Keyboard Shortcuts its third.
            QVERIFY(
                command == u"about" ? keys({ "Left", "Up", "Return" }) : keys({ "Left", "Down", "Down", "Return" }));
        }
        // One look runs six window searches, which take a while each under load: wait by the clock, not by
        // a count of looks.
        QVERIFY(QTest::qWaitFor([&] { return shownSettingsWindow() == window; }, 10000));
        if (!title.isEmpty())
            QCOMPARE(settingsWindow(title), window);
        QVERIFY(!windowStates(window).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
        QCOMPARE(settingsWindowCount(), 1);
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_settingswindow_desktop.moc"
