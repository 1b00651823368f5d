#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "QuickAccessHelpers.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace ProgramDriver;

// The library window in the running program, as a user drives it: opened from the tray menu over a
// library of stored captures, its tiles selected with clicks and keys, copied to the clipboard (file
// for file), searched, trashed and previewed.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class LibraryWindowDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    QString m_window;
    QList<LibraryItem> m_stored; // newest first, as the grid shows them
    QSet<QUuid> m_invoices;

    static QString libraryRoot() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The bytes of each file on the clipboard, to compare with the stored captures whatever the files
    // are named.
    static QSet<QByteArray> clipboardContents()
    {
        QSet<QByteArray> contents;
        for (const QString &path : clipboardFiles())
            contents.insert(fileBytes(path));
        return contents;
    }

    QSet<QByteArray> contentsOf(const QList<LibraryItem> &items) const
    {
        const LibraryHistoryStore store(libraryRoot());
        QSet<QByteArray> contents;
        for (const LibraryItem &item : items)
            contents.insert(fileBytes(store.filePath(item)));
        return contents;
    }

    static bool activate(const QString &window)
    {
        return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window })
            || xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
    }

    bool key(const QString &keys)
    {
        return xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
    }

    // A point in the grid, from the window's top left below its menu bar and toolbar; the sidebar is
    // collapsed, so the grid starts at the window's left edge.
    QPoint inGrid(int x, int y) const
    {
        const QRect frame = windowGeometry(m_window).value_or(QRect());
        return frame.topLeft() + QPoint(x, 75 + y);
    }

    // The grid's first tiles as the screen shows them.
    QImage gridStart() const { return m_grabber->grabArea(QRect(inGrid(0, 0), QSize(400, 240)), false).image; }

    // Waits until what the screen shows of the grid's start changes from `before`, then holds still.
    bool gridRelaidFrom(const QImage &before) const
    {
        if (!QTest::qWaitFor([&] { return gridStart() != before; }, 10000))
            return false;
        QImage last;
        return QTest::qWaitFor(
            [&] {
                QImage now = gridStart();
                const bool still = now == last;
                last = std::move(now);
                return still;
            },
            10000);
    }

    bool click(QPoint at, const QString &modifier = {}, int button = 1)
    {
        QStringList arguments { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) };
        if (!modifier.isEmpty())
            arguments << QStringLiteral("keydown") << modifier;
        arguments << QStringLiteral("click") << QString::number(button);
        if (!modifier.isEmpty())
            arguments << QStringLiteral("keyup") << modifier;
        return xdotool(arguments);
    }

    // Waits until the clipboard holds exactly these captures' files.
    bool clipboardHolds(const QList<LibraryItem> &items) const
    {
        const QSet<QByteArray> expected = contentsOf(items);
        return QTest::qWaitFor(
            [&] { return clipboardFiles().size() == items.size() && clipboardContents() == expected; }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sixty pictures over three days, three of them with the word the search looks for. The grid
        // has a section a day: the pictures start at a fixed hour three days ago, so that the newest
        // day holds the same twelve tiles whatever the time the test runs (counted back from now,
        // late in the day the newest day had two tiles and the clicks below found no third).
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare());
        const QDateTime start(QDate::currentDate().addDays(-3), QTime(0, 30));
        for (int i = 0; i < 60; ++i) {
            QImage picture(320, 200, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv((i * 37) % 360, 200, 60 + i * 3));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture.save(&buffer, "PNG"));
            const LibraryResult<LibraryItem> added
                = store.addImage(png, 320, 200, LibraryCaptureSource::area, std::nullopt, start.addSecs(i * 60 * 60));
            QVERIFY(added);
            if (i % 20 == 7) {
                QVERIFY(store.updateNote(QStringLiteral("invoice %1").arg(i), added.value().id));
                m_invoices.insert(added.value().id);
            }
        }
        m_stored = records(libraryRoot());
        QCOMPARE(m_stored.size(), 60);
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        // The library gets a hot key of its own.
        QHash<CaptureAction, Shortcut> shortcuts = ShortcutStore::defaults();
        shortcuts.insert(
            CaptureAction::history, Shortcut(KeyCode::l, Modifier::ctrl | Modifier::alt | Modifier::super));
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        QVERIFY(preferences.set(ShortcutStore::storedKey, ShortcutStore::storedForm(shortcuts)));
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void theTrayMenuAndTheHotKeyShowTheWindow()
    {
        const qint64 pid = m_program.processId();
        const auto shown = [pid] { return windowsTitled(pid, QStringLiteral("All Captures")); };
        // The program opens its library at launch; closing only hides it.
        QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), 20000);
        QVERIFY(activate(shown().first()));
        QVERIFY(key(QStringLiteral("ctrl+w")));
        QTRY_VERIFY_WITH_TIMEOUT(shown().isEmpty(), 10000);

        // "Library" in the tray menu: nine capture items (the previous area is disabled and skipped),
        // the recording, pin and desktop icons, the capture history, then the library.
        QString icon;
        QVERIFY(QTest::qWaitFor([&] { return !(icon = visibleWindows(pid).value(0)).isEmpty(); }, 20000));
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("8"),
            QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1") }));
        QVERIFY(QTest::qWaitFor([] { return !keyboardIsFree(); }, 10000));
        for (int i = 0; i < 13; ++i)
            QVERIFY(key(QStringLiteral("Down")));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), 15000);

        QVERIFY(activate(shown().first()));
        QVERIFY(key(QStringLiteral("ctrl+w")));
        QTRY_VERIFY_WITH_TIMEOUT(shown().isEmpty(), 10000);
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+l"), [&] { return !shown().isEmpty(); }));
        m_window = shown().first();
        QVERIFY(activate(m_window));
    }

    void keysSelectAndCopyFiles()
    {
        QVERIFY(!m_window.isEmpty());
        // The window opens with the newest capture selected; the arrows move from it.
        QVERIFY(key(QStringLiteral("ctrl+c")));
        QVERIFY(clipboardHolds({ m_stored.at(0) }));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(key(QStringLiteral("ctrl+c")));
        QVERIFY(clipboardHolds({ m_stored.at(2) }));
        QVERIFY(key(QStringLiteral("Left")));
        QVERIFY(key(QStringLiteral("ctrl+c")));
        QVERIFY(clipboardHolds({ m_stored.at(1) }));
    }

    void clicksSelectAndTheItemMenuActsOnTheTileClicked()
    {
        QVERIFY(!m_window.isEmpty());
        // With the sidebar hidden the grid starts at the window's edge: the hero tile, then ordinary
        // tiles 195 points apart from x = 362.
        const QImage withSidebar = gridStart();
        QVERIFY(key(QStringLiteral("ctrl+super+s")));
        QVERIFY(gridRelaidFrom(withSidebar));
        QVERIFY(click(inGrid(150, 120)));
        QVERIFY(key(QStringLiteral("ctrl+c")));
        QVERIFY(clipboardHolds({ m_stored.at(0) }));
        QVERIFY(click(inGrid(440, 100), QStringLiteral("ctrl")));
        QVERIFY(key(QStringLiteral("ctrl+c")));
        QVERIFY(clipboardHolds({ m_stored.at(0), m_stored.at(1) }));
        // A right click on a tile outside the selection acts on that tile alone: "Open", then "Copy".
        QVERIFY(click(inGrid(635, 100), {}, 3));
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 5000);
        QVERIFY(key(QStringLiteral("Down")));
        QVERIFY(key(QStringLiteral("Down")));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(clipboardHolds({ m_stored.at(2) }));
        // On a selected tile it acts on the whole selection: "Copy" comes first.
        QVERIFY(click(inGrid(150, 120), {}, 3));
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 5000);
        QVERIFY(key(QStringLiteral("Down")));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(clipboardHolds({ m_stored.at(0), m_stored.at(1) }));
        // Shift-click extends from the focused tile.
        QVERIFY(click(inGrid(150, 120)));
        QVERIFY(click(inGrid(635, 100), QStringLiteral("shift")));
        QVERIFY(key(QStringLiteral("ctrl+c")));
        QVERIFY(clipboardHolds({ m_stored.at(0), m_stored.at(1), m_stored.at(2) }));
    }

    void threeSelectedTilesDragOutAsThreeFiles()
    {
        QVERIFY(!m_window.isEmpty());
        const QRect area(10, 10, 280, 280);
        std::unique_ptr<QProcess> other = QuickAccessDesktop::startOtherClient(area, true);
        QVERIFY(other);
        QVERIFY(click(inGrid(150, 120)));
        QVERIFY(click(inGrid(440, 100), QStringLiteral("ctrl")));
        QVERIFY(click(inGrid(635, 100), QStringLiteral("ctrl")));
        // A human's drag: press on a selected tile, move in steps onto the other program, release.
        const QPoint start = inGrid(150, 120);
        const QPoint target = area.center();
        const auto at = [](const QPoint &p) { return QStringList { QString::number(p.x()), QString::number(p.y()) }; };
        QStringList script { QStringLiteral("mousemove") };
        script << at(start) << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int step = 1; step <= 8; ++step) {
            script << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
                   << at(start + (target - start) * step / 8);
        }
        QVERIFY(xdotool(script));
        QByteArray output;
        // The drag starts once the program has named its files, which a busy machine can put off past the
        // pointer's arrival: the button stays down and the pointer stirs over the other program until it
        // has seen the drag move over it twice (the program has then heard the drop accepted).
        int stirs = 0;
        (void)QTest::qWaitFor(
            [&] {
                output += other->readAllStandardOutput();
                if (output.count("over") >= 2)
                    return true;
                xdotool(QStringList { QStringLiteral("mousemove") } + at(target + QPoint(++stirs % 2 ? 2 : -2, 0)));
                return false;
            },
            20000);
        QVERIFY(xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
        QTRY_VERIFY_WITH_TIMEOUT((output += other->readAllStandardOutput()).count("dropped ") == 3, 20000);
        QSet<QByteArray> dropped;
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("dropped "))
                dropped.insert(fileBytes(QUrl::fromEncoded(line.mid(8).trimmed()).toLocalFile()));
        }
        QCOMPARE(dropped, contentsOf({ m_stored.at(0), m_stored.at(1), m_stored.at(2) }));
        QuickAccessDesktop::stopOtherClient(other);
    }

    void searchThenSelectAllCopiesTheMatches()
    {
        QVERIFY(!m_window.isEmpty());
        QVERIFY(key(QStringLiteral("ctrl+f")));
        QVERIFY(xdotool(
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("invoice") }));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(key(QStringLiteral("ctrl+c")));
        QList<LibraryItem> matches;
        for (const LibraryItem &item : std::as_const(m_stored)) {
            if (m_invoices.contains(item.id))
                matches.append(item);
        }
        QCOMPARE(matches.size(), 3);
        QVERIFY(clipboardHolds(matches));
        // Back to every capture.
        QVERIFY(key(QStringLiteral("ctrl+f")));
        QVERIFY(key(QStringLiteral("BackSpace")));
        QVERIFY(key(QStringLiteral("Return")));
    }

    void spaceShowsThePreviewAndEscapeClosesIt()
    {
        QVERIFY(!m_window.isEmpty());
        QVERIFY(click(inGrid(150, 120)));
        const int before = int(visibleWindows(m_program.processId()).size());
        QVERIFY(key(QStringLiteral("space")));
        QTRY_COMPARE_WITH_TIMEOUT(int(visibleWindows(m_program.processId()).size()), before + 1, 10000);
        // The arrows move the selection; the preview follows and stays open.
        QVERIFY(key(QStringLiteral("Right")));
        QTest::qWait(300); // nothing to wait for: the preview must stay
        QCOMPARE(int(visibleWindows(m_program.processId()).size()), before + 1);
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_COMPARE_WITH_TIMEOUT(int(visibleWindows(m_program.processId()).size()), before, 10000);
    }

    // Delete trashes the selection, as in a file manager; Ctrl+Backspace too.
    void trashKeysMoveTheSelectionToTheTrash_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("Delete") << QStringLiteral("Delete");
        QTest::newRow("Ctrl+Backspace") << QStringLiteral("ctrl+BackSpace");
    }

    void trashKeysMoveTheSelectionToTheTrash()
    {
        QFETCH(QString, keys);
        QVERIFY(!m_window.isEmpty());
        const qsizetype stored = records(libraryRoot()).size();
        const LibraryItem newest = records(libraryRoot()).first();
        const QByteArray bytes = fileBytes(LibraryHistoryStore(libraryRoot()).filePath(newest));
        QVERIFY(!bytes.isEmpty());
        // Each row clicks the first tile at a point of its own: two clicks at one point within the
        // double-click time open the capture in the editor, which then takes the keys.
        QVERIFY(click(inGrid(keys == QLatin1String("Delete") ? 150 : 190, 120)));
        QImage selected;
        QVERIFY(QTest::qWaitFor(
            [&] {
                QImage now = gridStart();
                const bool still = now == selected;
                selected = std::move(now);
                return still;
            },
            10000));
        QVERIFY(key(keys));
        const auto inIndex = [&] {
            for (const LibraryItem &item : records(libraryRoot())) {
                if (item.id == newest.id)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!inIndex(), 10000);
        QCOMPARE(records(libraryRoot()).size(), stored - 1);
        // The grid closes the gap before the next press looks at it.
        QVERIFY(gridRelaidFrom(selected));
        // The file went to the desktop's trash, not away.
        const QDir trash(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"));
        bool found = false;
        for (const QString &name : trash.entryList(QDir::Files))
            found = found || fileBytes(trash.filePath(name)) == bytes;
        QVERIFY(found);
    }

    void saveAsWritesACopyWhereTheUserChooses()
    {
        QVERIFY(!m_window.isEmpty());
        QVERIFY(click(inGrid(150, 120)));
        const LibraryItem newest = records(libraryRoot()).first();
        const QString target = QDir::homePath() + QStringLiteral("/Saved copy.png");
        const int before = int(visibleWindows(m_program.processId()).size());
        QVERIFY(key(QStringLiteral("ctrl+shift+s")));
        QTRY_COMPARE_WITH_TIMEOUT(int(visibleWindows(m_program.processId()).size()), before + 1, 15000);
        // The panel's name field has the focus: replace the name by a whole path.
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), target }));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), 15000);
        const QImage stored(LibraryHistoryStore(libraryRoot()).filePath(newest));
        QTRY_VERIFY_WITH_TIMEOUT(!QImage(target).isNull() && samePixels(QImage(target), stored), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(int(visibleWindows(m_program.processId()).size()), before, 10000);
    }

    void returnOpensOnlyTheFirstSelectedCapture()
    {
        QVERIFY(!m_window.isEmpty());
        QVERIFY(click(inGrid(150, 120)));
        QVERIFY(click(inGrid(440, 100), QStringLiteral("ctrl")));
        QVERIFY(click(inGrid(635, 100), QStringLiteral("ctrl")));
        const auto editors
            = [this] { return windowsNamed(m_program.processId(), QStringLiteral("^Screenshot$")).size(); };
        const qsizetype before = editors();
        QVERIFY(key(QStringLiteral("Return")));
        // One editor window, for the first capture only (an editor already open on it comes forward).
        QTRY_VERIFY_WITH_TIMEOUT(editors() >= 1, 15000);
        QTest::qWait(500); // a second window would have come by now
        QVERIFY(editors() <= before + 1);
    }
};

int main(int argc, char **argv)
{
    if (const int other = QuickAccessDesktop::runOtherClient(argc, argv); other >= 0)
        return other;
    QApplication app(argc, argv);
    LibraryWindowDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_librarywindow_desktop.moc"
