/*
 * Asks the file manager over D-Bus to select files and falls back to opening their folder. The
 * reveal() overloads all end in the one taking Options, which sends ShowItems and returns. Without
 * a session bus, or when the call fails, openWithOpener() starts the opener program, and its
 * start, exit code or running time decides whether the folder counts as shown. If it does not,
 * tellUnanswered() logs the failure and calls one handler.
 */
#include "Platform/Desktop/FileManagerReveal.h"

#include "Platform/Log/SystemLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace FileManagerReveal {
namespace {

std::function<void(const QString &)> &unansweredHandler()
{
    // Created on first use, so a handler can be set at any point of the program's start.
    static std::function<void(const QString &)> handler;
    return handler;
}

// An opener still running after this has found its program: xdg-open waits for some of them.
constexpr int openerPatienceMs = 10000;

void tellUnanswered(const Options &options, const QString &folderPath)
{
    SystemLog::warning(QStringLiteral("Lumatrope could not show %1: no file manager answered").arg(folderPath));
    // The handler in the options takes precedence over the program-wide one; only one of them is
    // called.
    if (options.unanswered)
        options.unanswered(folderPath);
    else if (unansweredHandler())
        unansweredHandler()(folderPath);
}

void openWithOpener(const QUrl &folderUrl, const Options &options)
{
    if (options.openFolder) {
        options.openFolder(folderUrl);
        return;
    }
    // It has no parent, as no object here outlives the call; finish() below arranges its deletion.
    auto *process = new QProcess;
    process->setProgram(options.opener);
    process->setArguments({ folderUrl.toString(QUrl::FullyEncoded) });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QString folderPath = folderUrl.toLocalFile();
    auto finish = [process, options, folderPath](bool shown) {
        // Three connections hold copies of this lambda, so the mark that one has already decided
        // lives on the process object they share.
        if (process->property("fw-finished").toBool())
            return;
        process->setProperty("fw-finished", true);
        if (!shown)
            tellUnanswered(options, folderPath);
        // Left to run on its own when it outlives its patience; the object goes once it ends.
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // Only a failed start is handled here, since it is not followed by finished(); a crash is,
        // and is judged there.
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    QObject::connect(process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && exitCode == 0);
    });
    // With the process as context, the timer has no effect once the object is gone.
    QTimer::singleShot(openerPatienceMs, process, [finish] { finish(true); });
    process->start();
}

} // namespace

void setUnansweredHandler(std::function<void(const QString &folderPath)> handler)
{
    unansweredHandler() = std::move(handler);
}

void reveal(const QString &filePath, std::function<void(const QUrl &folder)> openFolder)
{
    reveal(QStringList { filePath }, std::move(openFolder));
}

void reveal(const QStringList &filePaths, std::function<void(const QUrl &folder)> openFolder)
{
    Options options;
    options.openFolder = std::move(openFolder);
    reveal(filePaths, options);
}

void reveal(const QStringList &filePaths, const Options &options)
{
    if (filePaths.isEmpty())
        return;
    QStringList fileUrls;
    // Made absolute because the file manager does not share this program's working directory.
    for (const QString &path : filePaths)
        fileUrls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    const QUrl folderUrl = QUrl::fromLocalFile(QFileInfo(filePaths.first()).absolutePath());

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openWithOpener(folderUrl, options);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    message << fileUrls << QString();
    // A file manager that is installed but hangs fails the call at the deadline.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, int(options.deadline.count())), nullptr);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [folderUrl, options](QDBusPendingCallWatcher *call) {
            // Any error leads to the fallback, be it the deadline or no service under that name.
            if (call->isError())
                openWithOpener(folderUrl, options);
            call->deleteLater();
        });
}

} // namespace FileManagerReveal
