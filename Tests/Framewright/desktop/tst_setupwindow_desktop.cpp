#include "Framewright/Design/ControlOutlines.h"
#include "Framewright/Setup/SetupModel.h"
#include "Framewright/Setup/SetupPieces.h"
#include "Framewright/Setup/SetupPracticeCard.h"
#include "Framewright/Setup/SetupView.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Desktop/AutostartEntry.h"
#include "Platform/Permissions/PermissionProbes.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/ProgramDriver.h"
#include "Support/WindowSearch.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>

using namespace ProgramDriver;

namespace {

const QString title = QStringLiteral("Set Up Lumatrope");

// Asks the window manager to close the window, as its title bar's close button does.
bool closeLikeTheCloseButton(const QString &window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char *name = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom) {
        xcb_disconnect(c);
        return false;
    }
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.toULong());
    event.type = atom->atom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager or a user's tool
    free(atom);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    xcb_disconnect(c);
    return true;
}

// Where a window's own area lies on the screen.
QRect clientArea(const QString &window)
{
    const QString info = QString::fromLatin1(output(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window }));
    const auto number = [&info](const char *label) {
        const QRegularExpression expression(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return expression.match(info).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

// The same picture but for the faint differences of antialiased edges drawn over another background.
bool looksTheSame(const QImage &shown, const QImage &expected, QString *why)
{
    if (shown.size() != expected.size()) {
        *why = QStringLiteral("sizes differ");
        return false;
    }
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) > 4 || qAbs(qGreen(a) - qGreen(b)) > 4 || qAbs(qBlue(a) - qBlue(b)) > 4) {
                *why = QStringLiteral("pixel (%1, %2): %3 and %4").arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16);
                return false;
            }
        }
    }
    return true;
}

QRect within(const QWidget *widget, const QWidget *page)
{
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

} // namespace

// The setup window of the real program on an empty profile: it greets the first start, records that
// it was shown only when the user finishes or closes it, and its Try It Now makes a first capture.
class SetupWindowDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    // The page as the program lays it out: the same widgets and fonts, here for its geometry and
    // looks.
    SetupModel m_model;
    std::unique_ptr<SetupView> m_page;

    QString libraryRoot() const { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright"); }
    static QVariant stored(const QString &key)
    {
        return PreferencesStore(PreferencesStore::standardFilePath()).persistentValue(key);
    }

    void start()
    {
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(ProgramDriver::executable(), {});
        QVERIFY(m_program.waitForStarted());
    }
    void stop()
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_program.processId()), SIGTERM);
        QVERIFY(m_program.waitForFinished(20000));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }
    QString setupWindow() const
    {
        return WindowSearch::windows(
            { QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(m_program.processId()), QStringLiteral("--name"), QStringLiteral("^%1$").arg(title) })
            .value(0);
    }
    QString waitForSetupWindow()
    {
        QString window;
        if (!QTest::qWaitFor([&] { return !(window = setupWindow()).isEmpty(); }, 30000))
            return {};
        // Mapped and laid out at its fixed size.
        return QTest::qWaitFor([&] { return clientArea(window).size() == SetupView::pageSize; }, 5000) ? window
                                                                                                       : QString();
    }
    bool click(const QPoint &at)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1") });
    }
    QString settingsWindow() const
    {
        for (const char *pane : { "General", "Shortcuts" }) {
            const QStringList windows = windowsTitled(m_program.processId(), QString::fromUtf8(pane));
            if (windows.size() == 1)
                return windows.first();
        }
        return {};
    }
    bool keys(const QStringList &strokes)
    {
        for (const QString &stroke : strokes) {
            if (!xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), stroke }))
                return false;
        }
        return true;
    }
    // Whether the window shows the page's `part` as the page draws it, within `timeoutMs`.
    bool showsAsDrawn(const QString &window, const QWidget *part, int timeoutMs, QString *why)
    {
        const QRect area = within(part, m_page.get());
        return QTest::qWaitFor(
            [&] { return looksTheSame(shown(area.translated(clientArea(window).topLeft())), expected(area), why); },
            timeoutMs);
    }
    QImage shown(const QRect &area) { return m_grabber->grabArea(area, false).image; }
    QImage expected(const QRect &area) const
    {
        return m_page->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    }

    static SetupStatus status(const QStringList &caps)
    {
        SetupStatus found { true, true, false, caps };
        found.inputWatching = PermissionProbes::canMonitorInput();
        found.microphone = PermissionProbes::microphone();
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The page is drawn here as the program draws it, with its control edges.
        ControlOutlineStyle::install();
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        QVERIFY(!QFileInfo::exists(PreferencesStore::standardFilePath()));
        QVERIFY(!QFileInfo::exists(AutostartEntry::filePath()));
        // The display and XTEST are there in the harness's X11 session; the shortcut is the built-in one.
        // Input watching and the sound server's microphone are what this session has, as the program
        // finds them.
        m_model.setStatus(status({ "Ctrl", "Alt", "Super", "4" }));
        m_page = std::make_unique<SetupView>(m_model);
        m_page->layout()->activate();
    }

    void cleanupTestCase() { stop(); }

    void theFirstStartShowsTheWindowCentred()
    {
        start();
        const QString window = waitForSetupWindow();
        QVERIFY2(!window.isEmpty(), "no window titled Set Up Lumatrope");
        const QRect client = clientArea(window);
        QCOMPARE(client.size(), SetupView::pageSize);
        // Centred: the frame is, so the page sits a title bar's height below the middle.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(qAbs(client.center().x() - screen.center().x()) <= 10, qPrintable(QString::number(client.x())));
        const int below = client.center().y() - screen.center().y();
        QVERIFY2(below >= -2 && below <= 40, qPrintable(QString::number(below)));

        // The rows say what this session has and the caps show Ctrl Alt Super 4, as the page draws them.
        const QWidget *rows = m_page->findChild<SetupGroup *>();
        QVERIFY(rows);
        const QRect rowsArea = within(rows, m_page.get());
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(looksTheSame(shown(rowsArea.translated(client.topLeft())), expected(rowsArea), &why),
            qPrintable(why), 5000);
        QRect caps;
        for (const SetupKeyCap *cap : m_page->findChildren<SetupKeyCap *>())
            caps |= within(cap, m_page.get());
        QCOMPARE(m_page->findChildren<SetupKeyCap *>().size(), 4);
        QVERIFY2(looksTheSame(shown(caps.translated(client.topLeft())), expected(caps), &why), qPrintable(why));
    }

    void tryItNowCapturesThePracticePicture_data()
    {
        QTest::addColumn<bool>("fromThePicture");
        QTest::newRow("Try It Now") << false;
        QTest::newRow("a drag across the picture") << true;
    }

    // Try It Now and a drag across it, or one drag across the practice picture as its line asks (the
    // press opens the area selection, which takes the drag on from where it began; the picture no
    // longer moves the window), take the part of the picture the drag went over; the window stays
    // where it was.
    void tryItNowCapturesThePracticePicture()
    {
        QFETCH(bool, fromThePicture);
        const QString window = setupWindow();
        QVERIFY(!window.isEmpty());
        const QRect client = clientArea(window);
        const int before = int(records(libraryRoot()).size());
        const QRect card = within(m_page->findChild<SetupPracticeCard *>(), m_page.get()).translated(client.topLeft());
        const QPoint from = card.topLeft() + QPoint(48, 22);
        const QPoint to = from + QPoint(280, 106);
        const QPoint middle = (from + to) / 2;
        if (!fromThePicture) {
            QVERIFY(click(client.topLeft() + within(m_page->tryItNowButton(), m_page.get()).center()));
            // A person presses once the selection is up; a press before it maps lands on the page under it.
            QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 10000);
        }
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("mousedown"), QStringLiteral("1") }));
        // The area selection takes the keyboard while it is up.
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardIsFree(), 10000);
        QCOMPARE(clientArea(window), client);
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
            QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"),
            QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Return") }));
        QTRY_COMPARE_WITH_TIMEOUT(int(records(libraryRoot()).size()), before + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardIsFree(), 10000);
        const QList<LibraryItem> now = records(libraryRoot());
        QCOMPARE(
            QSize(int(now.first().pixelWidth.value_or(0)), int(now.first().pixelHeight.value_or(0))), QSize(280, 106));
        // The window stays where it was, and nothing is recorded yet.
        QCOMPARE(setupWindow(), window);
        QCOMPARE(clientArea(window), client);
        QVERIFY(!stored(QStringLiteral("setupShown")).isValid());
    }

    void quittingWhileOpenWritesNothing()
    {
        stop();
        QVERIFY(!stored(QStringLiteral("setupShown")).isValid());
        QVERIFY(!QFileInfo::exists(AutostartEntry::filePath()));
        // So the next start greets the user again.
        start();
        QVERIFY(!waitForSetupWindow().isEmpty());
    }

    void theSwitchOffAndReturnFinishWithoutTheLoginItem()
    {
        const QString window = setupWindow();
        QVERIFY(!window.isEmpty());
        const QRect client = clientArea(window);
        QVERIFY(click(client.topLeft() + within(m_page->loginSwitch(), m_page.get()).center()));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        QTRY_VERIFY_WITH_TIMEOUT(setupWindow().isEmpty(), 10000);
        QCOMPARE(stored(QStringLiteral("setupShown")), QVariant(true));
        QVERIFY(!QFileInfo::exists(AutostartEntry::filePath()));
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void theCloseButtonRecordsTheSetupAndTheLoginItem()
    {
        stop();
        QVERIFY(QFile::remove(PreferencesStore::standardFilePath()));
        start();
        const QString window = waitForSetupWindow();
        QVERIFY(!window.isEmpty());
        // The window manager may still be taking the new window in: ask again until it is closed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return closeLikeTheCloseButton(window)
                    && QTest::qWaitFor([&] { return setupWindow().isEmpty(); }, 1000);
            },
            15000));
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("setupShown")), QVariant(true), 5000);
        QVERIFY(QFileInfo::exists(AutostartEntry::filePath()));
        QVERIFY(AutostartEntry::isEnabled());
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void aRestartShowsNoWindow()
    {
        stop();
        start();
        // The tray icon comes up in the same step of the launch that would show the window.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindows(m_program.processId()).isEmpty(), 30000);
        QTest::qWait(1500);
        QVERIFY(setupWindow().isEmpty());
    }

    // Help › "Set Up Lumatrope…" in an ordinary window's menu bar (the settings window's) brings the
    // window back, its switch on as the autostart entry the close button left says.
    void theHelpMenuShowsItAgain()
    {
        QVERIFY(setupWindow().isEmpty());
        // "Settings…" is the item above "Quit Lumatrope".
        QVERIFY(chooseFromTrayMenu(m_program.processId(), QStringList(2, QStringLiteral("Up"))));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = settingsWindow()).isEmpty(), 10000);
        // Settings carries no menu bar; the library's Help menu has the item. "Library" in the tray
        // menu is the seventh item from the bottom (Quit, Settings…, Check for Updates…, About, Open
        // from Clipboard, Open File…).
        QVERIFY(chooseFromTrayMenu(m_program.processId(), QStringList(7, QStringLiteral("Up"))));
        QString library;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(library = windowsTitled(m_program.processId(), QStringLiteral("All Captures")).value(0)).isEmpty(),
            10000);
        QVERIFY(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), library }));
        // A click opens the first menu of the bar; Left goes round to the last, Help, and takes its
        // first item, Set Up Lumatrope….
        QVERIFY(click(clientArea(library).topLeft() + QPoint(16, 10)));
        QVERIFY(keys({ QStringLiteral("Left"), QStringLiteral("Return") }));
        const QString window = waitForSetupWindow();
        QVERIFY2(!window.isEmpty(), "Help › Set Up Lumatrope… showed no window");
        QVERIFY(AutostartEntry::isEnabled());
        m_model.setOpenAtLogin(true);
        m_page->layout()->activate();
        QString why;
        QVERIFY2(showsAsDrawn(window, m_page->loginSwitch(), 5000, &why), qPrintable(why));
    }

    // A new Capture Area shortcut, recorded in the settings while the window is open: the caps
    // follow within about a second.
    void theCapsFollowANewShortcut()
    {
        const QString settings = settingsWindow();
        QVERIFY(!settings.isEmpty());
        QVERIFY(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), settings }));
        // The sidebar takes the focus from a click below its rows; Shortcuts is its fifth row. Then
        // the search field, All in One and Capture Area's recorder.
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), settings, QStringLiteral("100"),
            QStringLiteral("500"), QStringLiteral("click"), QStringLiteral("1") }));
        QVERIFY(keys({ "Home", "Down", "Down", "Down", "Down" }));
        QTRY_VERIFY_WITH_TIMEOUT(windowsTitled(m_program.processId(), QStringLiteral("Shortcuts")).size() == 1, 5000);
        QVERIFY(keys({ "Tab", "Tab", "Tab", "space", "ctrl+alt+super+k" }));
        QTRY_VERIFY_WITH_TIMEOUT(stored(QStringLiteral("globalShortcuts")).isValid(), 5000);

        const QString window = setupWindow();
        QVERIFY(!window.isEmpty());
        QVERIFY(xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window }));
        m_model.setStatus(status({ "Ctrl", "Alt", "Super", "K" }));
        m_page->layout()->activate();
        QRect caps;
        for (const SetupKeyCap *cap : m_page->findChildren<SetupKeyCap *>())
            caps |= within(cap, m_page.get());
        QString why;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return looksTheSame(
                             shown(caps.translated(clientArea(window).topLeft())), expected(caps), &why);
                     },
                     2500),
            qPrintable(why));
    }
};

QTEST_MAIN(SetupWindowDesktopTest)
#include "tst_setupwindow_desktop.moc"
