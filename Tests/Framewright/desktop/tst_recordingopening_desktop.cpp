#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

using namespace ProgramDriver;

// A take of the real program opened again from every place a user reaches it: the card's picture
// and its play button, the capture history and the library window. A movie or a GIF always opens in
// the media viewer, never in the image editor, whose first stroke used to replace the movie with a
// picture; afterwards the recording and its record are exactly as the take left them.
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class RecordingOpeningDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<PatternWindow> m_surface;
    const QuickAccessLayout m_layout { QuickAccessSize::medium };

    static QString libraryRoot() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    QString stored(const LibraryItem &item) const { return LibraryHistoryStore(libraryRoot()).filePath(item); }
    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    qint64 pid() const { return m_program.processId(); }
    QStringList cardPanels() const { return windowsTitled(pid(), QStringLiteral("Lumatrope Quick Access")); }
    // The editor of a recording's capture would carry the screenshot title.
    QStringList editors() const { return windowsNamed(pid(), QStringLiteral("^Screenshot$")); }
    bool outlineShown() const
    {
        return !windowsNamed(pid(), QStringLiteral("^Lumatrope Recording Outline$")).isEmpty();
    }

    bool move(QPoint to) { return xdotool({ "mousemove", QString::number(to.x()), QString::number(to.y()) }); }

    // Records a take over the surface, confirmed with the key, and answers its record.
    std::optional<LibraryItem> record(const QString &confirm)
    {
        const qsizetype before = records(libraryRoot()).size();
        if (!openSelectionOverlay(pid(), QStringLiteral("ctrl+alt+super+5")))
            return std::nullopt;
        if (!xdotool({ "mousemove", "250", "260", "mousedown", "1", "mousemove", "350", "330", "mousemove", "450",
                "400", "mouseup", "1" })
            || !xdotool({ "key", confirm }))
            return std::nullopt;
        if (!QTest::qWaitFor([this] { return outlineShown(); }, 10000))
            return std::nullopt;
        // Some frames of the surface go into the take before it stops.
        QTest::qWait(1500);
        if (!pressUntil(
                QStringLiteral("ctrl+alt+super+5"), [this] { return !outlineShown(); }, 5))
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return records(libraryRoot()).size() == before + 1; }, 30000))
            return std::nullopt;
        return records(libraryRoot()).first();
    }

    // The front card's picture on screen, from the stack's panel; none while no card shows.
    std::optional<QRect> frontCard() const
    {
        const std::optional<QRect> panel = windowGeometry(cardPanels().value(0));
        if (cardPanels().isEmpty() || !panel)
            return std::nullopt;
        const int margin = int(m_layout.margin);
        return QRect(panel->left() + margin, panel->bottom() + 1 - margin - int(m_layout.height), int(m_layout.width),
            int(m_layout.height));
    }
    // Clicks the card's picture, away from its buttons, once the card has come.
    bool clickCardPicture()
    {
        std::optional<QRect> card;
        if (!QTest::qWaitFor([&] { return (card = frontCard()).has_value(); }, 20000))
            return false;
        const QPoint at(card->center().x(), card->top() + 30);
        return move(at) && xdotool({ "sleep", "0.3", "click", "1" });
    }
    // Clicks the button at the card's lower left: play on a recording card (an editor's pencil on a
    // screenshot card). The pointer over the card reveals it first.
    bool clickCardOpenButton()
    {
        std::optional<QRect> card;
        if (!QTest::qWaitFor([&] { return (card = frontCard()).has_value(); }, 20000))
            return false;
        const QuickAccessControls &c = m_layout.controls;
        const int half = int(c.corner / 2);
        const QPoint at(card->left() + int(c.inset) + half, card->bottom() - int(c.inset) - half);
        return move(at) && xdotool({ "sleep", "0.5", "click", "1" });
    }

    // Waits for the media viewer titled `viewer` to show, checks that no editor came instead, and
    // closes it as a user does.
    void expectViewerAndClose(const QString &viewer, const char *from)
    {
        QStringList shown;
        QVERIFY2(QTest::qWaitFor(
                     [&] { return !(shown = windowsTitled(pid(), viewer)).isEmpty() || !editors().isEmpty(); }, 20000),
            qPrintable(QStringLiteral("neither the viewer nor the editor came, from ") + QLatin1String(from)));
        QVERIFY2(editors().isEmpty(),
            qPrintable(QStringLiteral("the recording opened in the image editor, from ") + QLatin1String(from)));
        QVERIFY(!shown.isEmpty());
        for (int attempt = 0; attempt < 3 && !windowsTitled(pid(), viewer).isEmpty(); ++attempt) {
            activate(shown.first());
            pressKeys(QStringLiteral("ctrl+w"));
            (void)QTest::qWaitFor([&] { return windowsTitled(pid(), viewer).isEmpty(); }, 5000);
        }
        QVERIFY(windowsTitled(pid(), viewer).isEmpty());
        QVERIFY(move(QPoint(900, 100)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_surface
            = PatternWindow::showSolid(QRect(200, 200, 500, 400), QColor(90, 120, 150), Qt::X11BypassWindowManagerHint);
        QVERIFY(m_surface);
        QVERIFY(markSetupShown());
        QVERIFY(quietRecordings());
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QHash<CaptureAction, Shortcut> shortcuts = ShortcutStore::defaults();
            constexpr Modifiers keys = Modifier::ctrl | Modifier::alt | Modifier::super;
            shortcuts.insert(CaptureAction::restoreLastCard, Shortcut(int(KeyCode::digit8), keys));
            shortcuts.insert(CaptureAction::closeAllCards, Shortcut(int(KeyCode::digit7), keys));
            shortcuts.insert(CaptureAction::captureHistory, Shortcut(int(KeyCode::n), keys));
            shortcuts.insert(CaptureAction::history, Shortcut(int(KeyCode::l), keys));
            QVERIFY(preferences.set(ShortcutStore::storedKey, ShortcutStore::storedForm(shortcuts)));
        }
        QVERIFY(startProgram(m_program));
        QVERIFY(closeLaunchLibraryWindow(pid()));
        QVERIFY(move(QPoint(900, 100)));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void aRecordingOpensInTheViewerFromEveryPlace_data()
    {
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<LibraryMediaKind>("kind");
        QTest::newRow("movie") << "Return"
                               << "Recording" << LibraryMediaKind::movie;
        QTest::newRow("GIF") << "alt+Return"
                             << "GIF" << LibraryMediaKind::gif;
    }
    void aRecordingOpensInTheViewerFromEveryPlace()
    {
        QFETCH(QString, confirm);
        QFETCH(QString, viewer);
        QFETCH(LibraryMediaKind, kind);
        const std::optional<LibraryItem> take = record(confirm);
        QVERIFY(take);
        QCOMPARE(take->kind, kind);
        const QByteArray media = bytes(stored(*take));
        QVERIFY(!media.isEmpty());

        // The card's picture plays the recording, and the card goes.
        QVERIFY(clickCardPicture());
        expectViewerAndClose(viewer, "the card's picture");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(cardPanels().isEmpty(), 10000);

        // Brought back, its play button does the same.
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+8"), [this] { return !cardPanels().isEmpty(); }));
        QVERIFY(clickCardOpenButton());
        expectViewerAndClose(viewer, "the card's play button");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(cardPanels().isEmpty(), 10000);

        // The capture history brings it back as a card that plays it too.
        const auto strip = [this] { return windowsTitled(pid(), QStringLiteral("Capture History")); };
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+n"), [&] { return !strip().isEmpty(); }));
        // The strip takes the keyboard once it shows.
        QTRY_VERIFY_WITH_TIMEOUT(!strip().isEmpty() && activeWindow() == strip().first().toULongLong(), 20000);
        QVERIFY(pressKeys(QStringLiteral("Right")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(!cardPanels().isEmpty(), 20000);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(strip().isEmpty(), 10000);
        QVERIFY(clickCardPicture());
        expectViewerAndClose(viewer, "the history's card");
        if (QTest::currentTestFailed())
            return;

        // The library window opens its newest capture with Return: Left selects it, from nothing selected
        // as from the capture after it.
        const auto library = [this] { return windowsTitled(pid(), QStringLiteral("All Captures")); };
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+l"), [&] { return !library().isEmpty(); }));
        QVERIFY(activate(library().first()));
        // A click on the grid below the tiles gives it the keyboard.
        const std::optional<QRect> frame = windowGeometry(library().first());
        QVERIFY(frame);
        QVERIFY(move(frame->topLeft() + QPoint(500, 600)) && xdotool({ "click", "1" }));
        QVERIFY(pressKeys(QStringLiteral("Left")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        expectViewerAndClose(viewer, "the library window");
        if (QTest::currentTestFailed())
            return;
        for (int attempt = 0; attempt < 3 && !library().isEmpty(); ++attempt) {
            activate(library().first());
            pressKeys(QStringLiteral("ctrl+w"));
            (void)QTest::qWaitFor([&] { return library().isEmpty(); }, 5000);
        }
        QVERIFY(library().isEmpty());

        // Nothing of the recording changed: the same record, the same file, byte for byte.
        const QList<LibraryItem> after = records(libraryRoot());
        const auto kept
            = std::find_if(after.cbegin(), after.cend(), [&](const LibraryItem &item) { return item.id == take->id; });
        QVERIFY(kept != after.cend());
        QCOMPARE(*kept, *take);
        QCOMPARE(bytes(stored(*kept)), media);
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+7")));
        QTRY_VERIFY_WITH_TIMEOUT(cardPanels().isEmpty(), 10000);
    }
};

QTEST_MAIN(RecordingOpeningDesktopTest)
#include "tst_recordingopening_desktop.moc"
