#pragma once

// The peer's way to a picture on the clipboard: maim's PNG piped into xclip, which then owns the
// clipboard and serves pastes in the foreground until it is ended, here, by its process id. Timed from
// the start of both to the paste that ClipboardWatch makes answered.

#include "ClipboardWatch.h"
#include "Support/ProgramDriver.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace PeerPaste {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("maim")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
}

// Milliseconds to the paste of a `size` picture answered, or -1.
inline double maimToPaste(const ClipboardWatch &clipboard, const QStringList &maimArguments, QSize size)
{
    if (!available())
        return -1;
    QProcess maim, xclip;
    maim.setStandardOutputProcess(&xclip);
    maim.setStandardErrorFile(QProcess::nullDevice());
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    const qint64 from = ProgramDriver::monotonicNs();
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("image/png"), QStringLiteral("-i") });
    maim.start(QStringLiteral("maim"), maimArguments);
    ClipboardWatch::Paste paste;
    (void)QTest::qWaitFor(
        [&] {
            paste = clipboard.firstPasteSince(from, size);
            return paste.answeredAt != 0;
        },
        30000);
    maim.waitForFinished(10000);
    xclip.kill();
    xclip.waitForFinished(5000);
    return paste.answeredAt ? double(paste.answeredAt - from) / 1e6 : -1;
}

} // namespace PeerPaste
