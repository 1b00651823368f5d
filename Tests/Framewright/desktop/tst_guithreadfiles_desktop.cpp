// The GUI thread never waits on the disk for the library: the real program runs under strace from its
// start to its end while a user takes a full-screen screenshot by hot key, copies, saves and drags it
// from its card into another program, copies it, drags it out, notes, annotates, renames and trashes it
// in the library window, and pins the last screenshot by hot key. Afterwards no call of the program's
// main thread may have looked up, opened, read, written, created, renamed, removed or flushed a
// file of the library (its root, with the index and the media), the export folder, the transfer
// folder or the folder of unsaved captures. Every thread's calls are kept apart; with FW_TRACE_STACKS=1
// each comes with its stack, so that a failure names the code that touched the disk (a run of minutes,
// longer than CTest allows: run the test binary under Tests/harness/run-desktop with
// QTEST_FUNCTION_TIMEOUT raised; the road may then stall where the program answers too late).
// The drags out of the card and the library window hold whatever the desktop's services do: the road runs
// also with a portal that never answers and in a bare session (FW_SESSION_VARIANTS=1).

#include "Framewright/Library/UnsavedCaptures.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "QuickAccessHelpers.h"
#include "Support/ProgramDriver.h"
#include "Support/ThreadFileCalls.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QUrl>

#include <csignal>
#include <unistd.h>

using namespace ProgramDriver;

namespace {

// Touches the program still makes on its main thread while it starts, each named by the function that
// makes it. A call is excused by an entry whose calls and paths it matches (and, in a run with stacks,
// whose function is in its stack), and only while the program starts, up to the closing of the window
// its launch opens: from then on no touch at all is excused. Each is a known debt, not a licence.
struct Allowance
{
    const char *function;
    QRegularExpression calls; // the names of the calls
    QRegularExpression paths; // a path the call names
    int most = -1; // how many calls it excuses at most; -1: any number
};

QRegularExpression pattern(const QString &text)
{
    return QRegularExpression(QStringLiteral("^") + text + QStringLiteral("$"));
}

const QList<Allowance> &allowances()
{
    const QString root = QRegularExpression::escape(libraryRoot());
    static const QList<Allowance> list {
        // The claim of the library by the one instance, before the event loop runs: whether this process
        // may run at all depends on it.
        { "LibraryLock::acquire", pattern(QStringLiteral("statx|newfstatat|mkdir|openat|ftruncate|pwrite64")),
            pattern(root + QStringLiteral("(/\\.lumatrope\\.lock)?")) },
    };
    return list;
}

// Stacks make strace slow: a developer asks for them with FW_TRACE_STACKS=1 to learn who made a call.
bool withStacks()
{
    return qEnvironmentVariableIntValue("FW_TRACE_STACKS") == 1;
}

// A deadline, longer for a run with stacks.
int patience(int milliseconds)
{
    return withStacks() ? 10 * milliseconds : milliseconds;
}

// When strace says the call was made (-tt: the wall clock's time of day).
QTime timeOf(const ThreadFileCalls::Call &call)
{
    return QTime::fromString(call.line.section(QLatin1Char(' '), 0, 0).left(12), QStringLiteral("HH:mm:ss.zzz"));
}

// The entry that excuses the call, counted in `used`; none when no entry does.
const Allowance *excuse(const ThreadFileCalls::Call &call, const QTime &startedBy, QHash<const Allowance *, int> &used)
{
    if (!(timeOf(call) < startedBy))
        return nullptr;
    for (const Allowance &allowance : allowances()) {
        if (!allowance.calls.match(call.name).hasMatch())
            continue;
        if (allowance.most >= 0 && used.value(&allowance) >= allowance.most)
            continue;
        if (!call.stack.isEmpty() && !ThreadFileCalls::madeBy(call, QLatin1String(allowance.function)))
            continue;
        for (const QString &path : call.paths) {
            if (allowance.paths.match(QDir::cleanPath(path)).hasMatch()) {
                ++used[&allowance];
                return &allowance;
            }
        }
    }
    return nullptr;
}

QString exportFolder()
{
    return QDir::homePath() + QStringLiteral("/Exports");
}

// The folders whose files the main thread must leave to the library's own threads: the library, the
// export folder, the unsaved captures in the data folder, and the transfer and unsaved folders inside
// the private temporary folder (which may bear a suffix when its plain name was taken).
QRegularExpression guardedFiles()
{
    const QString temporary = QDir::cleanPath(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")));
    const QString pattern
        = QStringLiteral("^(%1|%2|%5|%3/lumatrope-%4(-[^/]+)?/(Lumatrope Transfers|Unsaved Captures))(/|$)")
              .arg(QRegularExpression::escape(libraryRoot()), QRegularExpression::escape(exportFolder()),
                  QRegularExpression::escape(temporary), QString::number(::getuid()),
                  QRegularExpression::escape(UnsavedCaptures::folder()));
    return QRegularExpression(pattern);
}

bool touchesGuardedFile(const ThreadFileCalls::Call &call, const QRegularExpression &guarded)
{
    for (const QString &path : call.paths) {
        if (guarded.match(QDir::cleanPath(path)).hasMatch())
            return true;
    }
    return false;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class GuiThreadFilesDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_tracer; // strace, which starts the program and follows it to its end
    qint64 m_pid = 0; // the program's; its main thread's id
    QTemporaryDir m_traces;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QuickAccessLayout m_layout { QuickAccessSize::medium };
    QString m_library; // the library window
    QTime m_startedBy; // when the program had surely started: its launch window closed

    QString tracePrefix() const { return m_traces.filePath(QStringLiteral("calls")); }

    QStringList cardWindows() const { return windowsTitled(m_pid, QStringLiteral("Lumatrope Quick Access")); }

    // The front card's picture on screen, from the stack panel's frame.
    QRect frontCard(const QRect &panel) const
    {
        const int margin = int(m_layout.margin);
        return QRect(panel.left() + margin, panel.bottom() + 1 - margin - int(m_layout.height), int(m_layout.width),
            int(m_layout.height));
    }

    QImage grab(const QRect &area) const { return m_grabber->grabArea(area, false).image; }

    // Waits until what the screen shows in the area holds still (a relayout or a fade has ended).
    bool settles(const QRect &area) const
    {
        QImage last;
        return QTest::qWaitFor(
            [&] {
                QImage now = grab(area);
                const bool still = !now.isNull() && now == last;
                last = std::move(now);
                return still;
            },
            patience(10000));
    }

    // Presses at a point, moves in steps as a hand does and lets go over another program that takes file
    // drops; the files it received.
    QStringList dropOnOtherProgram(const QPoint &from) const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect target(screen.right() - 400, screen.bottom() - 400, 300, 300);
        std::unique_ptr<QProcess> other = QuickAccessDesktop::startOtherClient(target, true);
        if (!other)
            return {};
        const auto at = [](const QPoint &p) { return QStringList { QString::number(p.x()), QString::number(p.y()) }; };
        QStringList script { QStringLiteral("mousemove") };
        script << at(from) << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int step = 1; step <= 6; ++step) {
            script << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
                   << at(from + (target.center() - from) * step / 6);
        }
        QStringList files;
        QByteArray output;
        const auto heard = [&](const char *word) { return (output += other->readAllStandardOutput()).contains(word); };
        if (xdotool(script)) {
            // The drag starts once the program has made its file, which a busy machine can put off past
            // the pointer's arrival: the button stays down, and the pointer stirs over the target, until
            // the target has seen the drag move over it twice (the program has then heard it accepted).
            int stirs = 0;
            (void)QTest::qWaitFor(
                [&] {
                    if (heard("over") && output.count("over") >= 2)
                        return true;
                    const QPoint stir = target.center() + QPoint(++stirs % 2 ? 2 : -2, 0);
                    xdotool(QStringList { QStringLiteral("mousemove") } + at(stir));
                    return false;
                },
                patience(20000));
            xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
            (void)QTest::qWaitFor([&] { return heard("dropped"); }, patience(20000));
            for (const QByteArray &line : output.split('\n')) {
                if (line.startsWith("dropped "))
                    files.append(QUrl(QString::fromUtf8(line.mid(8).trimmed())).toLocalFile());
            }
        }
        QuickAccessDesktop::stopOtherClient(other);
        return files;
    }

    // The library window's hero tile, with the sidebar collapsed, below the menu bar and toolbar.
    QPoint tile() const
    {
        const QRect frame = windowGeometry(m_library).value_or(QRect());
        return frame.topLeft() + QPoint(150, 75 + 120);
    }

    // Opens the tile's item menu and chooses its nth entry; whether the menu gave the keyboard back.
    bool chooseFromItemMenu(int entry)
    {
        // The menu takes the keyboard once it is up, and gives it back once it has closed.
        // Under load a right click can come to nothing (seen: no menu window at all after 15 s, the
        // library window alone on screen); one that opened no menu is repeated, as a user would.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            if (!activate(m_library) || !clickAt(tile(), 3))
                return false;
            opened = QTest::qWaitFor([] { return !keyboardIsFree(); }, patience(5000));
        }
        if (!opened) {
            qWarning("the item menu did not take the keyboard; the program's windows: %s",
                qPrintable(windowsOver(m_pid, QGuiApplication::primaryScreen()->geometry())));
            return false;
        }
        for (int i = 0; i < entry; ++i) {
            if (!pressKeys(QStringLiteral("Down")))
                return false;
        }
        if (!pressKeys(QStringLiteral("Return")))
            return false;
        if (!QTest::qWaitFor([] { return keyboardIsFree(); }, patience(15000))) {
            qWarning("the item menu kept the keyboard; the program's windows: %s",
                qPrintable(windowsOver(m_pid, QGuiApplication::primaryScreen()->geometry())));
            return false;
        }
        return true;
    }

    static std::optional<LibraryItem> stored()
    {
        const QList<LibraryItem> items = records();
        return items.isEmpty() ? std::nullopt : std::optional<LibraryItem>(items.first());
    }

    // The program strace started: among strace's descendants, the one running the program's executable.
    qint64 tracedProgram() const
    {
        const QString program = QFileInfo(executable()).canonicalFilePath();
        QList<qint64> family { m_tracer.processId() };
        while (!family.isEmpty()) {
            const qint64 pid = family.takeFirst();
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program)
                return pid;
            const QByteArray children = fileBytes(QStringLiteral("/proc/%1/task/%1/children").arg(pid)).trimmed();
            for (const QByteArray &child : children.split(' ')) {
                if (!child.isEmpty())
                    family.append(child.toLongLong());
            }
        }
        return 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed: run scripts/install-deps");
        // A container may refuse ptrace: then nothing here can be traced.
        QProcess probe;
        probe.start(strace,
            { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=none"),
                QStringLiteral("true") });
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + probe.readAllStandardError()));

        QVERIFY(m_traces.isValid());
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        QVERIFY(markSetupShown());
        // A user's library already holds captures: the program reads its index as it starts.
        {
            LibraryHistoryStore store(libraryRoot());
            QVERIFY(store.prepare());
            QImage picture(320, 200, QImage::Format_RGB32);
            picture.fill(QColor(40, 120, 90));
            QByteArray png;
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
            QVERIFY(store.addImage(
                png, 320, 200, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTime().addDays(-1)));
        }
        QVERIFY(QDir().mkpath(exportFolder()));
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            QVERIFY(preferences.set(QStringLiteral("exportDirectory"), exportFolder()));
            // The library window gets a hot key of its own.
            QHash<CaptureAction, Shortcut> shortcuts = ShortcutStore::defaults();
            shortcuts.insert(
                CaptureAction::history, Shortcut(KeyCode::l, Modifier::ctrl | Modifier::alt | Modifier::super));
            // A card stays after its drop, to be saved after.
            QVERIFY(preferences.set(QStringLiteral("quickAccessCloseAfterDrag"), false));
            // And "Pin the Last Screenshot" one.
            shortcuts.insert(
                CaptureAction::pinLast, Shortcut(KeyCode::p, Modifier::ctrl | Modifier::alt | Modifier::super));
            QVERIFY(preferences.set(ShortcutStore::storedKey, ShortcutStore::storedForm(shortcuts)));
        }
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("100") }));

        m_tracer.setProcessChannelMode(QProcess::ForwardedChannels);
        m_tracer.start(strace, ThreadFileCalls::straceArguments(tracePrefix(), withStacks()) << executable());
        QVERIFY(m_tracer.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return (m_pid = tracedProgram()) > 0; }, 10000));
        // Start-up is done once the icon is in the tray; the program opens its library window at launch,
        // which would cover the card.
        QVERIFY(QTest::qWaitFor([&] { return trayIcon(m_pid).has_value(); }, patience(30000)));
        const auto launchWindow = [&] { return windowsTitled(m_pid, QStringLiteral("All Captures")); };
        QVERIFY(QTest::qWaitFor([&] { return !launchWindow().isEmpty(); }, patience(20000)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList shown = launchWindow();
                if (shown.isEmpty())
                    return true;
                (void)(activate(shown.first()) && pressKeys(QStringLiteral("ctrl+w")));
                return QTest::qWaitFor([&] { return launchWindow().isEmpty(); }, patience(3000));
            },
            patience(20000)));
        // The start-up sweep runs in the turn that makes the icon, so the icon may show before it ends;
        // a window closed by a user's key is surely later.
        m_startedBy = QTime::currentTime();
    }

    void cleanupTestCase()
    {
        if (m_tracer.state() == QProcess::NotRunning)
            return;
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGTERM);
        // The program is killed before strace: one left behind by its tracer would fail every call
        // strace was to see.
        if (!m_tracer.waitForFinished(patience(30000))) {
            if (m_pid > 0)
                ::kill(pid_t(m_pid), SIGKILL);
            m_tracer.kill();
            m_tracer.waitForFinished(5000);
        }
    }

    void aFullScreenshotByHotKeyEntersTheLibrary()
    {
        // One press, once the program holds the key: a second capture would only lengthen the road.
        QVERIFY(QTest::qWaitFor([] { return fullScreenKeyIsGrabbed(); }, patience(20000)));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+3")));
        QVERIFY(QTest::qWaitFor([] { return records().size() == 2; }, patience(30000)));
        QVERIFY(QTest::qWaitFor([&] { return cardWindows().size() == 1; }, patience(20000)));
    }

    void theCardCopiesAndSaves()
    {
        std::optional<QRect> panel;
        QVERIFY(QTest::qWaitFor(
            [&] { return (panel = windowGeometry(cardWindows().value(0))).has_value(); }, patience(10000)));
        const QRect card = frontCard(*panel);
        // Copy and Save sit side by side in the middle of the card, shown while the pointer is over it.
        const QRect pills(card.center() - QPoint(40, 14), QSize(80, 28));
        const QImage bare = grab(pills);
        QVERIFY(xdotool(
            { QStringLiteral("mousemove"), QString::number(card.center().x()), QString::number(card.top() + 20) }));
        QVERIFY(QTest::qWaitFor([&] { return grab(pills) != bare; }, patience(10000)));
        QVERIFY(settles(pills));

        QVERIFY(clickAt(card.center() - QPoint(20, 0)));
        QVERIFY(QTest::qWaitFor([] { return !clipboardImage().isNull(); }, patience(10000)));

        // Dragged from its picture, above the buttons, into another program: it gets the stored capture.
        const LibraryItem item = stored().value();
        const QStringList dropped = dropOnOtherProgram(QPoint(card.center().x(), card.top() + 20));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(fileBytes(dropped.first()), fileBytes(LibraryHistoryStore(libraryRoot()).filePath(item)));
        // Back over the card, whose buttons show again once it has seen the pointer come in: off it and
        // on again, as a hand does, until they show.
        QVERIFY(QTest::qWaitFor(
            [&] {
                xdotool({ QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("100") });
                xdotool({ QStringLiteral("mousemove"), QString::number(card.center().x()),
                    QString::number(card.top() + 20) });
                return QTest::qWaitFor([&] { return grab(pills) != bare; }, 1000);
            },
            patience(15000)));
        QVERIFY(settles(pills));

        const QDir exports(exportFolder());
        QVERIFY(clickAt(card.center() + QPoint(20, 0)));
        QVERIFY(QTest::qWaitFor([&] { return exports.entryList(QDir::Files).size() == 1; }, patience(20000)));

        QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("100") }));
    }

    void theLibraryWindowCopiesAnnotatesRenamesAndTrashes()
    {
        const auto library = [&] { return windowsTitled(m_pid, QStringLiteral("All Captures")); };
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+l"), [&] { return !library().isEmpty(); }));
        m_library = library().first();
        QVERIFY(activate(m_library));
        // Without the sidebar the hero tile starts at the window's edge.
        const QRect frame = windowGeometry(m_library).value_or(QRect());
        QVERIFY(!frame.isEmpty());
        const QRect gridStart(frame.topLeft() + QPoint(0, 75), QSize(400, 240));
        const QImage withSidebar = grab(gridStart);
        QVERIFY(pressKeys(QStringLiteral("ctrl+super+s")));
        QVERIFY(QTest::qWaitFor([&] { return grab(gridStart) != withSidebar; }, patience(10000)));
        QVERIFY(settles(gridStart));

        // Copy: the file goes out under its human name, a copy of the stored one.
        const LibraryItem item = stored().value();
        const QByteArray bytes = fileBytes(LibraryHistoryStore(libraryRoot()).filePath(item));
        QVERIFY(!bytes.isEmpty());
        QVERIFY(clickAt(tile()));
        QVERIFY(pressKeys(QStringLiteral("ctrl+c")));
        QVERIFY(QTest::qWaitFor(
            [&] { return clipboardFiles().size() == 1 && fileBytes(clipboardFiles().first()) == bytes; },
            patience(10000)));

        // Dragged out of the window into another program, under its human name too.
        const QStringList dropped = dropOnOtherProgram(tile());
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(fileBytes(dropped.first()), bytes);
        QVERIFY(activate(m_library));

        // Open, Copy, Annotate, Search this, Pin to Screen, Rename…, Add Note.
        // The keyboard moves into the note a moment after the menu closes, unseen from outside: what
        // went elsewhere is typed again.
        QVERIFY(chooseFromItemMenu(7));
        const auto noted
            = [] { return stored() && stored()->note.value_or(QString()).contains(QLatin1String("crane")); };
        for (int attempt = 0; attempt < 3 && !noted(); ++attempt) {
            QVERIFY(typeText(QStringLiteral("Harbour crane")));
            (void)QTest::qWaitFor(noted, patience(10000));
        }
        QVERIFY(noted());
        QVERIFY(pressKeys(QStringLiteral("Return")));

        QVERIFY(chooseFromItemMenu(6));
        QStringList asking;
        QVERIFY(QTest::qWaitFor(
            [&] { return !(asking = windowsTitled(m_pid, QStringLiteral("Rename capture"))).isEmpty(); },
            patience(10000)));
        QVERIFY(activate(asking.first()));
        // The field starts with the whole name selected.
        QVERIFY(typeText(QStringLiteral("Quayside")));
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor(
            [] { return stored() && stored()->fileName.contains(QLatin1String("Quayside")); }, patience(10000)));

        QVERIFY(activate(m_library));
        QVERIFY(clickAt(tile()));
        QVERIFY(pressKeys(QStringLiteral("ctrl+BackSpace")));
        QVERIFY(QTest::qWaitFor([] { return records().size() == 1; }, patience(10000)));
    }

    // The picture is read for the pin away from the main thread: the one left, from the day before.
    void theLastScreenshotIsPinned()
    {
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+super+p")));
        QVERIFY(
            QTest::qWaitFor([&] { return !windowsTitled(m_pid, QStringLiteral("Pin")).isEmpty(); }, patience(15000)));
    }

    // Last: the program ends as a session's end ends it, and its calls are read back.
    void theMainThreadLeftTheFilesToTheLibrary()
    {
        QVERIFY(m_pid > 0);
        ::kill(pid_t(m_pid), SIGTERM);
        QVERIFY(m_tracer.waitForFinished(patience(30000)));
        QCOMPARE(m_tracer.exitCode(), 0);

        const QRegularExpression guarded = guardedFiles();
        QVERIFY2(guarded.isValid(), qPrintable(guarded.errorString()));
        // The library's own threads wrote the capture: the trace sees every thread and the guarded paths.
        bool othersWrote = false;
        const QDir traces(m_traces.path());
        const QString mainThread = QStringLiteral("calls.%1").arg(m_pid);
        for (const QString &name : traces.entryList({ QStringLiteral("calls.*") }, QDir::Files)) {
            if (name == mainThread)
                continue;
            for (const ThreadFileCalls::Call &call : ThreadFileCalls::read(traces.filePath(name)))
                othersWrote = othersWrote || touchesGuardedFile(call, guarded);
        }
        QVERIFY2(othersWrote, "no thread of the program touched the library: the trace saw nothing");

        // As it starts, the program reads its index once, for the sweep of what an earlier run left and
        // for its first lists alike.
        QStringList indexReads;
        const QString index = QDir::cleanPath(libraryRoot() + QStringLiteral("/history.json"));
        for (const QString &name : traces.entryList({ QStringLiteral("calls.*") }, QDir::Files)) {
            for (const ThreadFileCalls::Call &call : ThreadFileCalls::read(traces.filePath(name))) {
                if (call.name == QLatin1String("openat") && timeOf(call) < m_startedBy && call.paths.contains(index)
                    && !call.line.contains(QLatin1String("O_WRONLY")))
                    indexReads.append(call.line);
            }
        }
        QVERIFY2(indexReads.size() == 1, qPrintable(indexReads.join(QLatin1Char('\n'))));

        const QList<ThreadFileCalls::Call> calls = ThreadFileCalls::read(traces.filePath(mainThread));
        QVERIFY2(!calls.isEmpty(), "the trace holds no call of the main thread");
        QStringList touches;
        QHash<QString, int> excused;
        QHash<const Allowance *, int> used;
        for (const ThreadFileCalls::Call &call : calls) {
            if (!touchesGuardedFile(call, guarded))
                continue;
            if (const Allowance *allowance = excuse(call, m_startedBy, used))
                ++excused[QLatin1String(allowance->function)];
            else
                touches.append(ThreadFileCalls::describe(call));
        }
        // Each in full: the check's own message is cut short.
        for (const QString &touch : std::as_const(touches))
            qWarning().noquote() << touch;
        for (auto it = excused.cbegin(); it != excused.cend(); ++it)
            qInfo().noquote() << "main thread, known:" << it.value() << "call(s) by" << it.key();
        QVERIFY2(touches.isEmpty(),
            qPrintable(QStringLiteral("The main thread touched the library's files %1 time(s), listed above%2")
                           .arg(touches.size())
                           .arg(withStacks() ? QString() : QStringLiteral(" (FW_TRACE_STACKS=1 shows who)"))));
    }
};

int main(int argc, char **argv)
{
    if (const int other = QuickAccessDesktop::runOtherClient(argc, argv); other >= 0)
        return other;
    QApplication app(argc, argv);
    GuiThreadFilesDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_guithreadfiles_desktop.moc"
