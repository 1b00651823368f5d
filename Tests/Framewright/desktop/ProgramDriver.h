#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

// Drives the real program inside the desktop harness as a user would: starts it, presses its hot
// keys, answers its alerts, and reads what reached the library.
namespace ProgramDriver {

inline QString executable()
{
    return QStringLiteral(FW_BINARY_DIR "/bin/lumatrope");
}

// A profile in which the setup window has been shown (Support/ProgramDriver.cpp).
bool markSetupShown();

inline QString libraryRoot()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Framewright");
}

inline QList<LibraryItem> records()
{
    const LibraryResult<QList<LibraryItem>> items = LibraryHistoryStore(libraryRoot()).load();
    return items ? items.value() : QList<LibraryItem>();
}

inline QByteArray output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

inline bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Whether another client holds Ctrl+Alt+Super+3 on the root window: our own grab of it is refused.
inline bool fullScreenKeyIsGrabbed()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // "3" on the server's standard keyboard map.
    const xcb_keycode_t three = 12;
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, modifiers, three, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool taken = error != nullptr;
    std::free(error);
    if (!taken)
        xcb_ungrab_key(c, three, root, modifiers);
    xcb_flush(c);
    xcb_disconnect(c);
    return taken;
}

// The visible modal dialogs of a process: its alerts.
inline QStringList alertsOf(qint64 pid)
{
    QStringList dialogs;
    const QList<QByteArray> windows = output(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
            QStringLiteral("--name"), QStringLiteral(".*") })
                                          .split('\n');
    for (const QByteArray &window : windows) {
        if (window.trimmed().isEmpty())
            continue;
        const QByteArray properties = output(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::fromLatin1(window.trimmed()), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                QStringLiteral("_NET_WM_STATE") });
        if (properties.contains("_NET_WM_WINDOW_TYPE_DIALOG") && properties.contains("_NET_WM_STATE_MODAL"))
            dialogs.append(QString::fromLatin1(window.trimmed()));
    }
    return dialogs;
}

// Answers a dialog as a user does: brings it forward and presses Return.
inline bool dismiss(const QString &dialog)
{
    return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog })
        && xdotool({ QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return") });
}

inline void stop(QProcess &program)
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

} // namespace ProgramDriver
