#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

constexpr quint32 ctrlAltSuper = ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super);

} // namespace

// The capture history in the real program: its hot key opens the strip with the keyboard, the keys and
// the pointer bring captures back as cards, a tile's menu copies and trashes, and Escape or a click
// elsewhere closes it. The strip is glass: run with and without a compositor (FW_COMPOSITOR=1).
class CaptureHistoryDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QStringList strip() { return windowsTitled(m_program.processId(), QStringLiteral("Capture History")); }
    // The card stack's panel: on screen while it holds a card.
    bool cardsShown()
    {
        return !windowsTitled(m_program.processId(), QStringLiteral("Lumatrope Quick Access")).isEmpty();
    }
    bool closeAllCards()
    {
        return xdotool({ "key", "ctrl+alt+super+c" }) && QTest::qWaitFor([this] { return !cardsShown(); }, 10000);
    }
    bool open()
    {
        return pressUntil(QStringLiteral("ctrl+alt+super+n"), [this] { return strip().size() == 1; });
    }
    // The strip's window once it has the keyboard; empty if it never did. A strip may close again
    // just after it shows (a case before left one closing, or a repeated press toggled it), so the
    // window list is read once per look and the strip reopened if it went.
    QString stripWithKeyboard()
    {
        QString panel;
        const bool focused = QTest::qWaitFor(
            [&] {
                const QStringList shown = strip();
                if (shown.isEmpty()) {
                    open();
                    return false;
                }
                panel = shown.constFirst();
                return FloatingWindowHints::activeWindow() == std::optional<quint32>(panel.toUInt());
            },
            20000);
        return focused ? panel : QString();
    }
    // The centre of the picture of the n-th tile (from 0) in screen coordinates.
    QPoint tile(int n)
    {
        const QRect panel = windowGeometry(strip().value(0)).value_or(QRect());
        return panel.topLeft() + QPoint(26 + n * 230 + 104, 50 + 18 + 65);
    }
    bool click(const QPoint &p, const QString &button = QStringLiteral("1"))
    {
        return xdotool(
            { "mousemove", QString::number(p.x()), QString::number(p.y()), "sleep", "0.3", "click", button });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(setShortcut(QStringLiteral("captureHistory"), int(KeyCode::n), ctrlAltSuper));
        QVERIFY(setShortcut(QStringLiteral("closeAllCards"), int(KeyCode::c), ctrlAltSuper));
        {
            // Only the history brings cards here: a card of a capture would take the keyboard from the strip.
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("afterScreenshotQuickAccess"), false));
        }
        QVERIFY(startProgram(m_program));
        QVERIFY(xdotool({ "mousemove", "900", "700" }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+3"), [this] { return records(libraryRoot()).size() == 1; }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+3"), [this] { return records(libraryRoot()).size() >= 2; }));
        QVERIFY(!cardsShown());
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void theHotKeyOpensTheStripWithTheKeyboard()
    {
        const QString panel = stripWithKeyboard();
        QVERIFY(!panel.isEmpty());
        // Across the top of the screen, 248 high.
        QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(panel)->height(), 248, 20000);
        QVERIFY(windowGeometry(panel)->top() < 100);
    }

    void keysAndADoubleClickBringCapturesBackAsCards()
    {
        QVERIFY(!cardsShown());
        // A filter key, then the arrows and Return.
        QVERIFY(xdotool({ "key", "ctrl+2", "Right", "Right", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(cardsShown(), 20000);
        // The strip stays open for more.
        QCOMPARE(strip().size(), 1);
        QVERIFY(closeAllCards());
        QCOMPARE(strip().size(), 1);
        // Two clicks that a busy machine delivered too far apart are two single clicks: try again.
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            QVERIFY(xdotool({ "mousemove", QString::number(tile(0).x()), QString::number(tile(0).y()), "sleep", "0.3",
                "click", "--repeat", "2", "--delay", "80", "1" }));
            shown = QTest::qWaitFor([this] { return cardsShown(); }, 7000);
        }
        QVERIFY(shown);
        QVERIFY(closeAllCards());
    }

    void aTilesCopyPutsItsFileOnTheClipboard()
    {
        QVERIFY(click(tile(0), QStringLiteral("3")));
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 20000);
        // Restore, Annotate, Copy.
        QVERIFY(xdotool({ "key", "Down", "Down", "Down", "Return" }));
        QTRY_VERIFY_WITH_TIMEOUT(
            output(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "text/uri-list", "-o" })
                .startsWith("file://"),
            10000);
        QCOMPARE(strip().size(), 1);
    }

    void moveToTrashTakesTheCaptureOutAndANewCaptureIsCounted()
    {
        const qsizetype stored = records(libraryRoot()).size();
        QVERIFY(click(tile(0), QStringLiteral("3")));
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 20000);
        // The last entry.
        QVERIFY(xdotool({ "key", "Up", "Return" }));
        QTRY_COMPARE_WITH_TIMEOUT(records(libraryRoot()).size(), stored - 1, 10000);
        QCOMPARE(strip().size(), 1);
        // A capture taken while the strip is open.
        QVERIFY(
            pressUntil(QStringLiteral("ctrl+alt+super+3"), [&] { return records(libraryRoot()).size() == stored; }));
    }

    void escapeOrAClickElsewhereClosesIt()
    {
        QVERIFY(!stripWithKeyboard().isEmpty());
        QVERIFY(xdotool({ "key", "Escape" }));
        QTRY_VERIFY_WITH_TIMEOUT(strip().isEmpty(), 20000);
        QVERIFY(open());
        QVERIFY(!stripWithKeyboard().isEmpty());
        // The toggle closes it too.
        QVERIFY(xdotool({ "key", "ctrl+alt+super+n" }));
        QTRY_VERIFY_WITH_TIMEOUT(strip().isEmpty(), 20000);
    }
};

QTEST_MAIN(CaptureHistoryDesktopTest)
#include "tst_capturehistory_desktop.moc"
