/*
 * Drives the real program from outside, as a user at an X11 desktop would, and reads back what it
 * did. Preferences are written before a start, the program runs as a child process, and input goes
 * through xdotool. Window facts come from xdotool, xwininfo and xprop by way of output(), and
 * waits poll conditions such as a held keyboard or a visible window until a deadline. The
 * functions share no variables: what links them is the display, the preferences file and the
 * environment, so the environment must be set up first.
 */
#include "Support/ProgramDriver.h"

#include "Support/WindowSearch.h"

#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/CoachTip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTest>
#include <QUrl>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace ProgramDriver {

// Tries to grab the keyboard on a connection of its own. The server refuses while another client
// holds a grab, as an open menu does, and the callers below use that as the sign that a menu or
// overlay is up. Without a display the answer is false as well, the same as for a held keyboard.
bool keyboardIsFree()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Asking for the reply makes this wait for the server's verdict.
    xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool isFree = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    // The trial grab is given back at once, or it would itself keep the keyboard from the program.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_disconnect(c);
    return isFree;
}

// This clock does not jump when the time of day is set, and processes on one machine share it, so
// readings can be compared between them. 2 s and 5 ns give 2000000005; seconds are widened to 64
// bits before multiplying.
qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool markCoachTipsShown()
{
    PreferencesStore preferences(PreferencesStore::standardFilePath());
    return preferences.set(CoachTipSettings::shownKey(CoachTip::captureBar), true)
        && preferences.set(CoachTipSettings::shownKey(CoachTip::quickAccess), true);
}

// Has to run before the program starts, as startProgram() and startInstalledProgram() do it. The
// chain stops at the first write that fails.
bool markSetupShown()
{
    PreferencesStore preferences(PreferencesStore::standardFilePath());
    // A user past the first start has seen this version's notes too, or What's New would open.
    return preferences.set(QStringLiteral("setupShown"), true)
        && preferences.set(QStringLiteral("whatsNewLastSeenVersion"), QStringLiteral(FW_PROGRAM_VERSION))
        && markCoachTipsShown();
}

// Undoes markCoachTipsShown(). Both start functions mark the tips again, so a removal made before
// them does not last.
bool forgetCoachTips()
{
    PreferencesStore preferences(PreferencesStore::standardFilePath());
    return preferences.remove(QStringList {
        CoachTipSettings::shownKey(CoachTip::captureBar), CoachTipSettings::shownKey(CoachTip::quickAccess) });
}

QString executable()
{
    // FW_PROGRAM names another build of the program to drive: the optimised one, for the roads that run
    // against it too.
    const QString chosen = qEnvironmentVariable("FW_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(FW_BINARY_DIR "/bin/lumatrope") : chosen;
}

// Follows executable(), so a build named by FW_PROGRAM brings its own resources: /opt/x/bin/prog
// gives /opt/x/bin/../share/lumatrope.
QString resourceFolder()
{
    return QFileInfo(executable()).absolutePath() + QStringLiteral("/../share/lumatrope");
}

// Reads the environment at the time of the call, so XDG_DATA_HOME must already point into the
// test's folder; unset, it would leave "/Framewright".
QString libraryRoot()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright");
}

// Meant for cleaning up: it does nothing for a program that has ended and reports no result.
// SIGCONT goes first because a stopped process would leave SIGTERM pending until it is resumed.
// After 20 s the program is killed.
void endProgram(QProcess &program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(program.processId()), SIGCONT);
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

// X lets one client at a time hold a passive grab on a key combination, so a trial grab that fails
// tells that somebody has it. It does not tell who.
bool fullScreenKeyIsGrabbed()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // "3" on the server's standard keyboard map.
    const xcb_keycode_t three = 12;
    // A grab is tied to its exact modifier mask, so this must be the same set that the shortcut
    // uses. Modifiers 1 and 4 are usually Alt and Super.
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    // The checked form waits for the server and hands back its error; an unchecked request would
    // report a refusal later, as an event.
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, modifiers, three, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool taken = error != nullptr;
    std::free(error);
    // A trial grab that succeeded is released, so the program can still take the key.
    if (!taken)
        xcb_ungrab_key(c, three, root, modifiers);
    xcb_flush(c);
    xcb_disconnect(c);
    return taken;
}

// True means that the process runs, not that its windows are up; callers wait for those
// separately.
bool startProgram(QProcess &program, const QStringList &arguments, bool keepOutput)
{
    if (!markSetupShown())
        return false;
    // Merged output stays in `program` for the test to read; forwarded output goes straight to the
    // test's own.
    program.setProcessChannelMode(keepOutput ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    program.start(executable(), arguments);
    return program.waitForStarted();
}

// Copies the executable but links the resources, keeping the bin and share layout that
// resourceFolder() describes. QFile::copy() does not overwrite, so a second call with the same
// prefix fails. An empty string means that some step failed, and what was made before it stays.
QString installProgram(const QString &prefix)
{
    const QString bin = prefix + QStringLiteral("/bin");
    const QString copy = bin + QStringLiteral("/lumatrope");
    const QString share = prefix + QStringLiteral("/share");
    // The link target is cleaned of its ".." step, so the link names the folder directly.
    if (!QDir().mkpath(bin) || !QDir().mkpath(share) || !QFile::copy(executable(), copy)
        || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || !QFile::link(QDir::cleanPath(resourceFolder()), share + QStringLiteral("/lumatrope")))
        return {};
    return copy;
}

// For a copy made by installProgram(). The parameter hides the function executable() here, so the
// given path is started.
bool startInstalledProgram(QProcess &program, const QString &executable, const QStringList &arguments)
{
    if (!markSetupShown())
        return false;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(executable, arguments);
    return program.waitForStarted();
}

// Tests a clean leave: the answer is true only for a normal exit with code 0 after SIGTERM, so a
// crash on the way out counts as a failure. The program must be running when this is called.
bool stopProgram(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(20000)) {
        // A program that does not leave is stuck somewhere: its threads' stacks say where.
        QProcess debugger;
        // gdb attaches to the live process, so the stacks have to be taken before anything kills
        // it.
        debugger.start(QStringLiteral("gdb"),
            { QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(program.processId()),
                QStringLiteral("-ex"), QStringLiteral("thread apply all bt") });
        debugger.waitForFinished(60000);
        qWarning("the program did not leave 20 s after SIGTERM; its stacks:\n%s",
            debugger.readAllStandardOutput().constData());
        // The program is still running at this point; endProgram() can end it by force.
        return false;
    }
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// Reads the whole map, replaces one action and writes the map back, so the other shortcuts keep
// their values. An entry is a list of two numbers, key code first.
bool setShortcut(const QString &action, int keyCode, quint32 modifiers)
{
    PreferencesStore preferences(PreferencesStore::standardFilePath());
    QVariantMap shortcuts = preferences.completeView().value(QStringLiteral("globalShortcuts")).toMap();
    shortcuts.insert(action, QVariantList { qint64(keyCode), qint64(modifiers) });
    return preferences.set(QStringLiteral("globalShortcuts"), shortcuts);
}

// The shell format prints one NAME=value per line: "X=407" becomes the entry X with 407. None is
// answered when no width was printed, as for a window that has closed in the meantime.
std::optional<QRect> windowGeometry(const QString &window)
{
    QHash<QString, int> values;
    const QList<QByteArray> lines
        = output(QStringLiteral("xdotool"), { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window })
              .split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype equals = line.indexOf('=');
        // Empty lines and lines without a name are passed over.
        if (equals > 0)
            values.insert(QString::fromLatin1(line.left(equals)), line.mid(equals + 1).trimmed().toInt());
    }
    if (!values.contains(QStringLiteral("WIDTH")))
        return std::nullopt;
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// Asks xwininfo for the window's own absolute corner and size. Lines are split at their first
// colon, and text values such as a map state become 0, which does no harm because four named
// entries are all that is read.
std::optional<QRect> ownArea(const QString &window)
{
    // "  Absolute upper-left X:  407", "  Width: 1110"
    QHash<QString, int> values;
    for (const QByteArray &line : output(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window }).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            values.insert(QString::fromLatin1(line.left(colon).trimmed()), line.mid(colon + 1).trimmed().toInt());
    }
    if (!values.contains(QStringLiteral("Width")))
        return std::nullopt;
    return QRect(values.value(QStringLiteral("Absolute upper-left X")),
        values.value(QStringLiteral("Absolute upper-left Y")), values.value(QStringLiteral("Width")),
        values.value(QStringLiteral("Height")));
}

// xprop prints no equals sign for a property that is not set, which gives an empty list. A
// property set to nothing gives one empty string, so test with contains(), not by the list's size.
QStringList windowStates(const QString &window)
{
    // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE, _NET_WM_STATE_STICKY"
    const QString line = QString::fromLatin1(
        output(QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE") }));
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QStringList states;
    for (const QString &part : line.mid(equals + 1).split(QLatin1Char(',')))
        states.append(part.trimmed());
    return states;
}

// None means that the property is missing or no number. A window shown on every desktop reports
// 4294967295, which still fits the unsigned type.
std::optional<quint32> windowDesktop(const QString &window)
{
    const QString line = QString::fromLatin1(
        output(QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("_NET_WM_DESKTOP") }));
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    bool ok = false;
    const quint32 desktop = line.mid(equals + 1).trimmed().toUInt(&ok);
    return ok ? std::optional<quint32>(desktop) : std::nullopt;
}

// Success means that xdotool finished within 10 s with code 0. The input was sent; whether the
// program reacted has to be checked separately.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// windowactivate needs a window manager that supports it. Where there is none, the second command
// sets the input focus directly.
bool activate(const QString &window)
{
    return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window })
        || xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
}

// Modifiers still held down are lifted for the key press, so they do not turn it into another
// shortcut.
bool pressKeys(const QString &keys)
{
    return xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
}

// A pause of 20 ms between characters gives the program time to take in each one.
bool typeText(const QString &text)
{
    return xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text });
}

// Move and click go in one xdotool call, so the click follows the move directly. Buttons count as
// in X: 1 is left, 3 is right.
bool clickAt(QPoint at, int button)
{
    return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
        QStringLiteral("click"), QString::number(button) });
}

// `entry` is the number of Down presses before Return, so in a menu that opens with nothing
// selected 1 chooses the first entry. The keyboard must be free at the call, since a held keyboard
// is taken as the sign that the menu opened.
bool chooseFromContextMenu(QPoint at, int entry)
{
    // A list still filling in has nothing under the pointer to open a menu for: the press is made again
    // until a menu takes the keyboard.
    bool opened = false;
    // Five attempts of up to 2 s each; a menu that opens ends the loop early.
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        if (!clickAt(at, 3))
            return false;
        opened = QTest::qWaitFor([] { return !keyboardIsFree(); }, 2000);
    }
    if (!opened)
        return false;
    for (int i = 0; i < entry; ++i)
        if (!pressKeys(QStringLiteral("Down")))
            return false;
    // Waiting for the keyboard to come free again tells that the menu has closed, and keeps a
    // following call from mistaking this menu for its own.
    return pressKeys(QStringLiteral("Return")) && QTest::qWaitFor([] { return keyboardIsFree(); }, 5000);
}

// Presses first and checks after, so the keys go out once even if `done` already holds. Each
// attempt waits up to 1 s, and a slow program may receive the keys several times: use it for keys
// that bear repeating.
bool pressUntil(const QString &keys, const std::function<bool()> &done, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!xdotool({ QStringLiteral("key"), keys }))
            return false;
        if (QTest::qWaitFor(done, 1000))
            return true;
    }
    return false;
}

bool openSelectionOverlay(qint64 pid, const QString &keys)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Equal size counts as covering, since contains() accepts a rectangle that shares its edges.
    const auto covered = [&] {
        for (const QString &window : visibleWindows(pid)) {
            const std::optional<QRect> frame = windowGeometry(window);
            if (frame && frame->contains(screen))
                return true;
        }
        return false;
    };
    // The two signs come in this order because the key press may be repeated only until the
    // keyboard is held. After that just the window is awaited, for up to 10 s.
    return pressUntil(keys, [] { return !keyboardIsFree(); }) && QTest::qWaitFor(covered, 10000);
}

bool quietRecordings()
{
    PreferencesStore preferences(PreferencesStore::standardFilePath());
    return preferences.set(QStringLiteral("recordingCursor"), false)
        && preferences.set(QStringLiteral("recordingAudio"), false)
        && preferences.set(QStringLiteral("recordingMicrophone"), false);
}

// Failure is not reported: a missing program, an error or a wait past 10 s gives whatever was
// printed, often nothing. The callers in this namespace therefore treat empty output as "not
// there".
QByteArray output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

// Gives a null image when the clipboard offers no PNG. The wait in output() does not run the event
// loop, so the clipboard has to belong to another process to be answered.
QImage clipboardImage()
{
    return QImage::fromData(output(QStringLiteral("xclip"),
                                { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                    QStringLiteral("image/png"), QStringLiteral("-o") }),
        "PNG");
}

namespace {

QStringList searchWindows(const QStringList &arguments)
{
    return WindowSearch::windows(arguments);
}

} // namespace

QStringList visibleWindows(qint64 pid)
{
    return searchWindows({ QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid) });
}

namespace {

// The tray icon is the process's small visible window: panels, alerts, windows and a take's outline are larger.
bool isIconSized(const QString &window)
{
    // Both limits include 64. A window that has closed since the search has no geometry and does
    // not count as an icon.
    const std::optional<QRect> frame = windowGeometry(window);
    return frame && frame->width() > 0 && frame->width() <= 64 && frame->height() > 0 && frame->height() <= 64;
}

} // namespace

// Finds the window by elimination, not by title: the first one that is not the icon and is marked
// neither above nor below. No other ordinary window of the program should be open at the time.
// True means that this very window has gone.
bool closeLaunchLibraryWindow(qint64 pid)
{
    QString library;
    const auto findLibrary = [&] {
        // Each poll starts afresh, so a window from an earlier round cannot linger in the result.
        library.clear();
        for (const QString &window : visibleWindows(pid)) {
            const QStringList states = windowStates(window);
            // Panels float above everything and the desktop covers lie below it.
            if (!isIconSized(window) && !states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))
                && !states.contains(QStringLiteral("_NET_WM_STATE_BELOW"))) {
                library = window;
                break;
            }
        }
        return !library.isEmpty();
    };
    if (!QTest::qWaitFor(findLibrary, 20000))
        return false;
    const auto gone = [&] { return !visibleWindows(pid).contains(library); };
    for (int attempt = 0; attempt < 3 && !gone(); ++attempt) {
        // The results of both commands are ignored on purpose of the loop: gone() decides, and a
        // lost key press is made up for by the next of three rounds.
        xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), library });
        xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+w") });
        (void)QTest::qWaitFor(gone, 3000);
    }
    return gone();
}

// Waits up to 20 s, as the icon may appear well after the process starts, and takes the first
// window of icon size.
std::optional<QString> trayIcon(qint64 pid)
{
    QString icon;
    const auto findIcon = [&] {
        icon.clear();
        for (const QString &window : visibleWindows(pid)) {
            if (isIconSized(window)) {
                icon = window;
                break;
            }
        }
        return !icon.isEmpty();
    };
    if (!QTest::qWaitFor(findIcon, 20000))
        return std::nullopt;
    return icon;
}

bool clickTrayIcon(qint64 pid)
{
    const std::optional<QString> icon = trayIcon(pid);
    // The position is relative to the icon's window, so it holds wherever the tray has placed it.
    return icon
        && xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), *icon, QStringLiteral("8"),
            QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("1") });
}

bool openTrayMenu(qint64 pid)
{
    // The menu takes the keyboard once it is up; a click the tray has not passed on yet is repeated.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickTrayIcon(pid))
            return false;
        if (QTest::qWaitFor([] { return !keyboardIsFree(); }, 5000))
            return true;
    }
    return false;
}

// The given keys move to the entry and Return is added here; an empty list sends Return alone.
// Unlike chooseFromContextMenu(), it does not wait for the menu to close.
bool chooseFromTrayMenu(qint64 pid, const QStringList &keys)
{
    if (!openTrayMenu(pid))
        return false;
    for (const QString &key : keys) {
        if (!xdotool({ QStringLiteral("key"), key }))
            return false;
    }
    return xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
}

// xdotool's search accepts a window that meets one condition unless --all is given, which here
// demands both the process and the name. The name is a pattern and may match a part of the title.
QStringList windowsNamed(qint64 pid, const QString &name)
{
    return searchWindows({ QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
        QString::number(pid), QStringLiteral("--name"), name });
}

// Describes what covers an area, for a test's failure message, as in "Library" at 100,80 900x600.
// Windows that merely touch the area's edge are left out, since intersects() needs a shared pixel.
QString windowsOver(qint64 pid, const QRect &area)
{
    QStringList over;
    for (const QString &window : visibleWindows(pid)) {
        const std::optional<QRect> frame = ownArea(window);
        if (!frame || !frame->intersects(area))
            continue;
        const QByteArray name
            = output(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), window }).trimmed();
        over.append(QStringLiteral("\"%1\" at %2,%3 %4x%5")
                        .arg(QString::fromUtf8(name))
                        .arg(frame->x())
                        .arg(frame->y())
                        .arg(frame->width())
                        .arg(frame->height()));
    }
    return over.isEmpty() ? QStringLiteral("no window of the program over it") : over.join(QStringLiteral(", "));
}

// Compares the full title, so characters with a meaning in patterns are taken literally, unlike in
// windowsNamed(). Spaces around the name are trimmed before the comparison.
QStringList windowsTitled(qint64 pid, const QString &title)
{
    QStringList windows;
    for (const QString &window : visibleWindows(pid)) {
        const QByteArray name
            = output(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), window }).trimmed();
        if (QString::fromUtf8(name) == title)
            windows.append(window);
    }
    return windows;
}

// Answers 0 when xdotool prints no number, as when no window is active.
quint64 activeWindow()
{
    return output(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow") }).trimmed().toULongLong();
}

QStringList alerts(qint64 pid)
{
    QStringList dialogs;
    for (const QString &window : visibleWindows(pid)) {
        const QByteArray properties = output(QStringLiteral("xprop"),
            { QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_STATE") });
        // Both marks are required: a dialog that is not modal does not count. The searched words
        // are property values, longer than the property names that xprop prints beside them, so a
        // name alone cannot match.
        if (properties.contains("_NET_WM_WINDOW_TYPE_DIALOG") && properties.contains("_NET_WM_STATE_MODAL"))
            dialogs.append(window);
    }
    return dialogs;
}

// Return presses the alert's default button. True says that the key was sent; to know that the
// alert closed, ask alerts() again.
bool dismiss(const QString &alert)
{
    return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), alert })
        && xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return") });
}

QString clipboardText()
{
    return QString::fromUtf8(output(
        QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") }));
}

QStringList clipboardFiles()
{
    QStringList files;
    const QList<QByteArray> lines = output(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("text/uri-list"), QStringLiteral("-o") })
                                        .split('\n');
    for (const QByteArray &line : lines) {
        const QUrl url = QUrl::fromEncoded(line.trimmed());
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

// Looks for an exact copy of `needle`, row by row from the top left, and answers the first place
// found. One differing pixel rules a place out, so scaled or smoothed pictures are not found.
std::optional<QPoint> locate(const QImage &haystack, const QImage &needle)
{
    const QImage field = haystack.convertToFormat(QImage::Format_RGB32);
    const QImage part = needle.convertToFormat(QImage::Format_RGB32);
    // A larger needle must be refused here, as rowMatches() reads without checking bounds.
    if (part.isNull() || part.width() > field.width() || part.height() > field.height())
        return std::nullopt;
    const auto rowMatches = [&](int x, int y, int row) {
        const auto *a = reinterpret_cast<const QRgb *>(field.constScanLine(y + row)) + x;
        const auto *b = reinterpret_cast<const QRgb *>(part.constScanLine(row));
        return std::equal(b, b + part.width(), a);
    };
    // In a field 100 high, a part 20 high is tried at y from 0 to 80; equal sizes leave the single
    // place (0, 0).
    for (int y = 0; y + part.height() <= field.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(field.constScanLine(y));
        for (int x = 0; x + part.width() <= field.width(); ++x) {
            // Most places fail on the first pixel, which spares them the comparison of whole rows.
            if (line[x] != part.pixel(0, 0) || !rowMatches(x, y, 0))
                continue;
            bool all = true;
            for (int row = 1; row < part.height() && all; ++row)
                all = rowMatches(x, y, row);
            if (all)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// Takes the number from a line such as "VmRSS:  123456 kB". The answer is -1 when the process has
// gone or its status has no such line.
qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A library that cannot be loaded looks the same as an empty one here.
QList<LibraryItem> records(const QString &libraryRoot)
{
    const LibraryResult<QList<LibraryItem>> items = LibraryHistoryStore(libraryRoot).load();
    return items ? items.value() : QList<LibraryItem>();
}

// Each line holds a start and a length in nanoseconds, parted by one space. Other lines, such as
// the empty one after the last line break, are skipped; a file that cannot be opened gives no
// stalls.
QList<Stall> stalls(const QString &probeFile)
{
    QList<Stall> found;
    QFile file(probeFile);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            found.append({ parts[0].toLongLong(), parts[1].toLongLong() });
    }
    return found;
}

// A stall that overlaps the span counts with its full length, even where it reaches outside. For a
// span from 100 to 200 ms, a stall of 20 ms starting at 90 ms ends at 110 and gives 20.0. The
// answer is 0 when none overlaps. Both ends must come from the clock the stalls were recorded
// with.
double longestStallMs(const QList<Stall> &stalls, qint64 fromNs, qint64 toNs)
{
    qint64 longest = 0;
    for (const Stall &stall : stalls) {
        if (stall.startNs + stall.lengthNs >= fromNs && stall.startNs <= toNs)
            longest = std::max(longest, stall.lengthNs);
    }
    return double(longest) / 1e6;
}

} // namespace ProgramDriver
