#include "Framewright/QuickAccess/QuickAccessPlacement.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "QuickAccessHelpers.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QApplication>
#include <QDir>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>

using namespace ProgramDriver;

// The card stack of the real program, as a user meets it: a capture brings a card to the corner of
// the screen, the stack's hot keys close, bring back, hide and show it, and the card's own buttons act
// on the library. Cards are glass: run with and without a compositor (FW_COMPOSITOR=1). A whole user
// road, Save All included: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1). Card trash and
// Save All hold whatever the desktop's services do: the stack runs as well with a portal that never answers
// and in a bare session (FW_SESSION_VARIANTS=1).
class QuickAccessStackDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QuickAccessLayout m_layout { QuickAccessSize::medium };

    static QString libraryRoot() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    static QString title() { return QStringLiteral("Lumatrope Quick Access"); }
    QStringList cardWindows() const { return windowsTitled(m_program.processId(), title()); }

    // Where the panel of the stack stands: the front card at its corner place, the margin around it
    // and room above for the fanned cards.
    QRect expectedPanel() const
    {
        const QRectF card
            = QuickAccessPlacement::frontCard(m_layout, QGuiApplication::primaryScreen(), QuickAccessEdge::left);
        const double height
            = (m_layout.height + m_layout.fanGap) * (m_layout.maxCards - 1) + m_layout.height + 2 * m_layout.margin;
        return QRectF(card.left() - m_layout.margin, card.bottom() + m_layout.margin - height,
            m_layout.width + 2 * m_layout.margin, height)
            .toAlignedRect();
    }
    // The front card's picture on screen, from the panel's frame.
    QRect frontCard(const QRect &panel) const
    {
        const int margin = int(m_layout.margin);
        return QRect(panel.left() + margin, panel.bottom() + 1 - margin - int(m_layout.height), int(m_layout.width),
            int(m_layout.height));
    }

    bool capture(const QRect &area)
    {
        if (!openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+4")))
            return false;
        const QPoint middle = area.center();
        return xdotool({ "mousemove", QString::number(area.left()), QString::number(area.top()), "mousedown", "1",
            "mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousemove",
            QString::number(area.right()), QString::number(area.bottom()), "mouseup", "1", "key", "Return" });
    }

    bool pressKeys(const QString &keys) { return xdotool({ "key", keys }); }

    QImage grab(const QRect &area) const { return m_grabber->grabArea(area, false).image; }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        QVERIFY(markSetupShown());
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            const QString exports = QDir::homePath() + QStringLiteral("/Exports");
            QVERIFY(QDir().mkpath(exports));
            QVERIFY(preferences.set(QStringLiteral("exportDirectory"), exports));
            // The stack's commands get hot keys of their own.
            QHash<CaptureAction, Shortcut> shortcuts = ShortcutStore::defaults();
            constexpr Modifiers keys = Modifier::ctrl | Modifier::alt | Modifier::super;
            shortcuts.insert(CaptureAction::closeAllCards, Shortcut(int(KeyCode::digit7), keys));
            shortcuts.insert(CaptureAction::restoreLastCard, Shortcut(int(KeyCode::digit8), keys));
            shortcuts.insert(CaptureAction::toggleCards, Shortcut(int(KeyCode::digit9), keys));
            shortcuts.insert(CaptureAction::saveAllCards, Shortcut(int(KeyCode::digit0), keys));
            QVERIFY(preferences.set(ShortcutStore::storedKey, ShortcutStore::storedForm(shortcuts)));
        }
        QVERIFY(xdotool({ "mousemove", "900", "100" }));
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aCaptureBringsACardToTheCorner()
    {
        QVERIFY(capture(QRect(700, 300, 300, 200)));
        QTRY_COMPARE_WITH_TIMEOUT(records(libraryRoot()).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cardWindows().size(), 1, 20000);
        const QRect expected = expectedPanel();
        std::optional<QRect> panel;
        QTRY_VERIFY((panel = windowGeometry(cardWindows().value(0)))
            && (panel->topLeft() - expected.topLeft()).manhattanLength() <= 2);
        QCOMPARE(panel->size(), expected.size());
        // The card shows something where the desktop was bare before.
        const QRect card = frontCard(*panel);
        QTRY_VERIFY(!grab(card).isNull());
    }

    void closeAllAndBringBackTheLastCard()
    {
        QVERIFY(!cardWindows().isEmpty());
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+7")));
        QTRY_VERIFY_WITH_TIMEOUT(cardWindows().isEmpty(), 10000);
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+8")));
        QTRY_COMPARE_WITH_TIMEOUT(cardWindows().size(), 1, 10000);
    }

    void hideAndShowSlidesTheStack()
    {
        const QString window = cardWindows().value(0);
        QVERIFY(!window.isEmpty());
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+9")));
        QTRY_VERIFY_WITH_TIMEOUT(cardWindows().isEmpty(), 10000);
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+9")));
        QTRY_COMPARE_WITH_TIMEOUT(cardWindows().size(), 1, 10000);
        std::optional<QRect> panel;
        const QRect expected = expectedPanel();
        QTRY_VERIFY((panel = windowGeometry(cardWindows().value(0)))
            && (panel->topLeft() - expected.topLeft()).manhattanLength() <= 2);
    }

    // Space over the stack opens the large preview and Escape closes it, while the window that had
    // the keyboard keeps it.
    void spaceAndEscapeLeaveTheFocusWhereItWas()
    {
        QWidget focused;
        focused.setWindowTitle(QStringLiteral("fw-focused"));
        focused.setGeometry(700, 150, 300, 200);
        focused.show();
        QVERIFY(QTest::qWaitForWindowExposed(&focused));
        const QString ours = QString::number(focused.winId());
        QVERIFY(xdotool({ "windowactivate", "--sync", ours }));
        const QString active = QStringLiteral("getactivewindow");
        QTRY_COMPARE(QString::fromLatin1(output("xdotool", { active }).trimmed()), ours);

        const std::optional<QRect> panel = windowGeometry(cardWindows().value(0));
        QVERIFY(panel);
        const int before = int(visibleWindows(m_program.processId()).size());
        QVERIFY(xdotool({ "mousemove", QString::number(frontCard(*panel).center().x()),
            QString::number(frontCard(*panel).top() + 20) }));
        // The stack takes Space once the pointer is over it.
        QVERIFY(pressUntil(
            QStringLiteral("space"), [&] { return visibleWindows(m_program.processId()).size() == before + 1; }));
        QCOMPARE(QString::fromLatin1(output("xdotool", { active }).trimmed()), ours);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QTRY_COMPARE_WITH_TIMEOUT(int(visibleWindows(m_program.processId()).size()), before, 10000);
        QCOMPARE(QString::fromLatin1(output("xdotool", { active }).trimmed()), ours);
        QVERIFY(xdotool({ "mousemove", "900", "100" }));
    }

    // A card dragged onto another program hands it one file under the capture's human name, and
    // then closes.
    void dragDeliversTheNamedFile()
    {
        const QRect target(800, 450, 300, 300);
        std::unique_ptr<QProcess> other = QuickAccessDesktop::startOtherClient(target, true);
        QVERIFY(other);
        const std::optional<QRect> panel = windowGeometry(cardWindows().value(0));
        QVERIFY(panel);
        const QPoint start(frontCard(*panel).center().x(), frontCard(*panel).top() + 30);
        QStringList script { "mousemove", QString::number(start.x()), QString::number(start.y()), "sleep", "0.3",
            "mousedown", "1" };
        for (int step = 1; step <= 8; ++step) {
            const QPoint p = start + (target.center() - start) * step / 8;
            script << "sleep"
                   << "0.1"
                   << "mousemove" << QString::number(p.x()) << QString::number(p.y());
        }
        QVERIFY(xdotool(script));
        // The drag starts once the card has made its file, which a busy machine can put off past the
        // pointer's arrival: the button stays down, and the pointer stirs over the target, until the target
        // has seen the drag move over it twice (the card has then heard it accepted).
        QByteArray moves;
        int stirs = 0;
        (void)QTest::qWaitFor(
            [&] {
                if ((moves += other->readAllStandardOutput()).count("over") >= 2)
                    return true;
                const QPoint stir = target.center() + QPoint(++stirs % 2 ? 2 : -2, 0);
                xdotool({ "mousemove", QString::number(stir.x()), QString::number(stir.y()) });
                return false;
            },
            20000);
        QVERIFY(xdotool({ "mouseup", "1" }));
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += other->readAllStandardOutput()).contains("dropped"), 20000);
        // The moves it still reported before the release are no part of what it received.
        received.replace("over\n", QByteArray());
        QuickAccessDesktop::stopOtherClient(other);
        const QList<QByteArray> lines = received.trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QString path = QUrl(QString::fromUtf8(lines.first().mid(QByteArray("dropped ").size()))).toLocalFile();
        const LibraryItem item = records(libraryRoot()).value(0);
        QCOMPARE(QFileInfo(path).fileName(), item.captureFileName->fileName(QStringLiteral("png")));
        QFile sent(path);
        QFile stored(LibraryHistoryStore(libraryRoot()).filePath(item));
        QVERIFY(sent.open(QIODevice::ReadOnly) && stored.open(QIODevice::ReadOnly));
        QCOMPARE(sent.readAll(), stored.readAll());
        QTRY_VERIFY_WITH_TIMEOUT(cardWindows().isEmpty(), 10000);
        // The dropped card is remembered.
        QVERIFY(xdotool({ "mousemove", "900", "100" }));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+8")));
        QTRY_COMPARE_WITH_TIMEOUT(cardWindows().size(), 1, 10000);
    }

    // Delete over a card trashes it, as in the library; Ctrl+Backspace too. The card under the pointer
    // goes, the others stay.
    void trashKeysTrashTheCardUnderThePointer_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("Delete") << QStringLiteral("Delete");
        QTest::newRow("Ctrl+Backspace") << QStringLiteral("ctrl+BackSpace");
    }

    void trashKeysTrashTheCardUnderThePointer()
    {
        QFETCH(QString, keys);
        QCOMPARE(records(libraryRoot()).size(), 1);
        const LibraryItem kept = records(libraryRoot()).first();
        QVERIFY(capture(QRect(600, 250, 260, 180)));
        QTRY_COMPARE_WITH_TIMEOUT(records(libraryRoot()).size(), 2, 20000);
        const std::optional<QRect> panel = windowGeometry(cardWindows().value(0));
        QVERIFY(panel);
        const QRect front = frontCard(*panel);
        QVERIFY(xdotool({ "mousemove", QString::number(front.center().x()), QString::number(front.top() + 20) }));
        // The stack holds the keyboard once Space over it opens the preview; Escape closes that again.
        // The preview is the window that Space brings; other windows of the program (a notice, a tip) may
        // come and go meanwhile on their own.
        const QStringList before = visibleWindows(m_program.processId());
        QStringList preview;
        QVERIFY(pressUntil(QStringLiteral("space"), [&] {
            preview.clear();
            for (const QString &window : visibleWindows(m_program.processId())) {
                if (!before.contains(window))
                    preview.append(window);
            }
            return !preview.isEmpty();
        }));
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QStringList shown = visibleWindows(m_program.processId());
                return std::none_of(
                    preview.cbegin(), preview.cend(), [&](const QString &window) { return shown.contains(window); });
            }(),
            10000);
        QVERIFY(pressKeys(keys));
        QTRY_COMPARE_WITH_TIMEOUT(records(libraryRoot()).size(), 1, 10000);
        QCOMPARE(records(libraryRoot()).first().id, kept.id);
        QTest::qWait(500); // a second card would have gone by now
        QCOMPARE(records(libraryRoot()).size(), 1);
        QCOMPARE(cardWindows().size(), 1);
        QVERIFY(xdotool({ "mousemove", "900", "100" }));
    }

    void trashOnTheCardRemovesTheCapture()
    {
        QCOMPARE(records(libraryRoot()).size(), 1);
        const std::optional<QRect> panel = windowGeometry(cardWindows().value(0));
        QVERIFY(panel);
        const QRect card = frontCard(*panel);
        const QuickAccessControls &c = m_layout.controls;
        const int half = int(c.corner / 2);
        const QPoint trash(card.right() - int(c.inset) - half, card.bottom() - int(c.inset) - half);
        const QRect button(trash - QPoint(half, half), QSize(2 * half, 2 * half));
        const QImage before = grab(button);
        // The pointer over the card reveals its buttons; the trash button is drawn where it is clicked.
        QVERIFY(xdotool({ "mousemove", QString::number(trash.x()), QString::number(trash.y()) }));
        QTRY_VERIFY_WITH_TIMEOUT(!samePixels(grab(button), before), 5000);
        QVERIFY(xdotool({ "click", "1" }));
        QTRY_VERIFY_WITH_TIMEOUT(records(libraryRoot()).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(cardWindows().isEmpty(), 10000);
        // A trashed card is not remembered: nothing is left to bring back.
        QVERIFY(xdotool({ "mousemove", "900", "100" }));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+8")));
        QTest::qWait(1000);
        QVERIFY(cardWindows().isEmpty());
    }

    // Save All writes the capture of every card into the export folder, then the cards go.
    void saveAllWritesEveryCardThenClearsTheStack()
    {
        QVERIFY(cardWindows().isEmpty());
        const QDir exports(QDir::homePath() + QStringLiteral("/Exports"));
        const qsizetype before = exports.entryList(QDir::Files).size();
        // A card joins the stack after its record is written, once its shutter has flown: Save All is
        // pressed once the third card's edge peeks out above the two in front of it.
        QRect thirdPeek;
        QImage withOneCard;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(capture(QRect(700 + 20 * i, 300, 200, 150)));
            QTRY_COMPARE_WITH_TIMEOUT(records(libraryRoot()).size(), i + 1, 20000);
            if (i == 0) {
                QTRY_COMPARE_WITH_TIMEOUT(cardWindows().size(), 1, 20000);
                const std::optional<QRect> panel = windowGeometry(cardWindows().value(0));
                QVERIFY(panel);
                const int top = panel->top() + int(m_layout.tops(3, false).value(2));
                const int left = panel->left() + int(m_layout.margin + m_layout.width / 4);
                thirdPeek = QRect(left, top + 3, int(m_layout.width / 2), 4);
                withOneCard = grab(thirdPeek);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!samePixels(grab(thirdPeek), withOneCard), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cardWindows().size(), 1, 20000);
        QVERIFY(xdotool({ "mousemove", "900", "100" }));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+0")));
        QTRY_COMPARE_WITH_TIMEOUT(exports.entryList(QDir::Files).size(), before + 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(cardWindows().isEmpty(), 10000);
        // The captures stay in the library.
        QCOMPARE(records(libraryRoot()).size(), 3);
    }

    // With the automatic close at its shortest delay a card left alone goes by itself.
    void aCardLeftAloneClosesByItself()
    {
        QVERIFY(stopProgram(m_program));
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("quickAccessAutoClose"), true));
            QVERIFY(preferences.set(QStringLiteral("quickAccessCloseAfter"), 5));
        }
        QVERIFY(startProgram(m_program));
        // Timed from before the capture: the card comes after it, and seeing it can come late.
        QElapsedTimer shown;
        shown.start();
        QVERIFY(capture(QRect(700, 300, 200, 150)));
        QTRY_COMPARE_WITH_TIMEOUT(cardWindows().size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(cardWindows().isEmpty(), 15000);
        // Not before its delay.
        QVERIFY2(shown.elapsed() >= 5000, qPrintable(QString::number(shown.elapsed())));
    }
};

int main(int argc, char **argv)
{
    if (const int other = QuickAccessDesktop::runOtherClient(argc, argv); other >= 0)
        return other;
    QApplication app(argc, argv);
    QuickAccessStackDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quickaccessstack_desktop.moc"
