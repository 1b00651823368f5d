#pragma once

// Drives the real program from outside, as a user would: starts it, presses its hot keys and drags
// with xdotool, reads the clipboard with xclip and the library from disk, and reads the program's
// event-loop stall probe. Shared by the desktop tests and the benchmarks of whole roads.

#include "FramewrightCore/Library/LibraryItem.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ProgramDriver {

// Nanoseconds of the system's monotonic clock, the clock of the stall probe.
qint64 monotonicNs();

// The program as built (or the build FW_PROGRAM names), the resources beside it, and the library it
// keeps in the harness's private data folder.
QString executable();
QString resourceFolder();
QString libraryRoot();

// Writes a profile in which the first-run setup window has been shown, so that a start of the program on it opens no
// window of its own (neither the setup window nor What's New, nor a coach tip: markCoachTipsShown). Every test that
// starts the program calls it first, except the tests of the setup window.
bool markSetupShown();
// Writes a profile in which every one-time coach tip has been shown, so that none comes up over what a test clicks;
// forgetCoachTips makes them due again (while the program is not running: it writes its preferences whole).
bool markCoachTipsShown();
bool forgetCoachTips();
// Starts the program on a profile past its first start (markSetupShown), its output forwarded to the
// test's; answers whether it started.
// With `keepOutput`, its output (the log of what reached services not built yet among it) is kept to
// read from the process instead.
bool startProgram(QProcess &program, const QStringList &arguments = {}, bool keepOutput = false);
// A private install of the program under `prefix`: a copy of its executable in bin/ and the build's
// resources beside it, so that a test can lay files where the program looks beside itself (the search
// runtime in libexec/). Answers the executable's path, or an empty string when it could not be laid out.
QString installProgram(const QString &prefix);
// Starts that install as startProgram starts the build's program.
bool startInstalledProgram(QProcess &program, const QString &executable, const QStringList &arguments = {});
// Ends a running program as the end of a session does (SIGTERM); answers whether it left within 20 s
// with exit code 0.
bool stopProgram(QProcess &program);

// Ends the program whatever state it is in (a test may have stopped it with SIGSTOP), killing it when
// it has not left after 20 s.
void endProgram(QProcess &program);

// Whether the program holds its Capture Fullscreen hot key (Ctrl+Alt+Super+3): another client's grab
// of it is refused.
bool fullScreenKeyIsGrabbed();
// Gives an action a global shortcut in the profile (its case name, a key code of
// FramewrightCore/Keys/KeyCode.h and the stored modifier bits), before the program starts.
bool setShortcut(const QString &action, int keyCode, quint32 modifiers);

bool xdotool(const QStringList &arguments);
// As a user does: brings a window forward and gives it the keyboard; presses keys ("ctrl+z", "Tab");
// types text into the window with the keyboard; clicks a point of the screen (button 3: right).
bool activate(const QString &window);
bool pressKeys(const QString &keys);
bool typeText(const QString &text);
bool clickAt(QPoint at, int button = 1);
// Opens the context menu at a point of the screen with a right click, chooses its nth entry with the
// keyboard (1: the first) and waits until the menu has given the keyboard back; whether it did.
bool chooseFromContextMenu(QPoint at, int entry);
// A window's frame as xdotool reports it (top-left, size in pixels); none when it cannot be read.
std::optional<QRect> windowGeometry(const QString &window);
// A window's own area on the screen as xwininfo reports it, without the window manager's frame; none
// when it cannot be read.
std::optional<QRect> ownArea(const QString &window);
// The atom names of a window's _NET_WM_STATE, and its _NET_WM_DESKTOP (none when unset).
QStringList windowStates(const QString &window);
std::optional<quint32> windowDesktop(const QString &window);
// Whether another client could take the keyboard now: false while a menu or our overlay holds it.
bool keyboardIsFree();
// Presses the keys until the condition holds within a second of a press (the program grabs its hot
// keys a moment after it starts); whether it came to hold.
bool pressUntil(const QString &keys, const std::function<bool()> &done, int attempts = 20);
// Presses `keys` until the program's selection overlay holds the keyboard, then waits until it covers
// the screen: the keyboard is taken before the overlay maps, and a drag before then would land on the
// window beneath.
bool openSelectionOverlay(qint64 pid, const QString &keys);
// Preferences for takes whose movies hold the screen alone: no pointer, no sound.
bool quietRecordings();
QByteArray output(const QString &program, const QStringList &arguments);
// The clipboard's image as another program reads it (image/png), or a null image.
QImage clipboardImage();
// The windows of the process that are on screen (the tray icon once it is docked).
QStringList visibleWindows(qint64 pid);
// The visible windows of the process that show over `area`, named, for a failing check's message.
QString windowsOver(qint64 pid, const QRect &area);
// The visible windows of the process whose title is exactly the title.
QStringList windowsTitled(qint64 pid, const QString &title);
// The window that holds the keyboard, as another client sees it (0: none).
quint64 activeWindow();
// The visible windows of the process whose name matches the regular expression.
QStringList windowsNamed(qint64 pid, const QString &name);
// Waits for the library window the program opens at launch and closes it as a user does (Ctrl+W), so
// that it covers nothing a test looks at; whether it came and went.
bool closeLaunchLibraryWindow(qint64 pid);
// The process's alerts on screen: its visible modal dialogs.
QStringList alerts(qint64 pid);
// Answers an alert as a user does: brings it forward and presses Return.
bool dismiss(const QString &alert);
// The clipboard's text as another program reads it.
QString clipboardText();
// The files on the clipboard (text/uri-list) as another program reads them, as local paths.
QStringList clipboardFiles();
// Where a picture appears, pixel for pixel, inside a larger one (a screen grab); none when it does not.
std::optional<QPoint> locate(const QImage &haystack, const QImage &needle);
// The process's tray icon (its small visible window), waited for up to 20 s; none without a tray.
std::optional<QString> trayIcon(qint64 pid);
// A left click on the process's tray icon.
bool clickTrayIcon(qint64 pid);
// Opens the process's tray menu with a click on its icon, repeated while the tray has not passed it on;
// whether the menu came up (it takes the keyboard).
bool openTrayMenu(qint64 pid);
// Opens the process's tray menu with a click on its icon, presses the keys one after the other (for
// instance Down twice to reach the second item, Up once for the last) and chooses with Return.
bool chooseFromTrayMenu(qint64 pid, const QStringList &keys);
// Resident memory of a process in kilobytes, or -1.
qint64 residentKilobytes(qint64 pid);

QList<LibraryItem> records(const QString &libraryRoot = ProgramDriver::libraryRoot());

// One stall the probe wrote: when it began and how long it lasted, in nanoseconds.
struct Stall
{
    qint64 startNs = 0;
    qint64 lengthNs = 0;
};
QList<Stall> stalls(const QString &probeFile);
// The longest stall that overlaps [fromNs, toNs], in milliseconds (0 when none).
double longestStallMs(const QList<Stall> &stalls, qint64 fromNs, qint64 toNs);

} // namespace ProgramDriver
