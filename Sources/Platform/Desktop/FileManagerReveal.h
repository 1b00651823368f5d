#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>

// Shows a file selected in the user's file manager: org.freedesktop.FileManager1.ShowItems on the
// session bus, and, when no file manager answers it in time, the folder that holds the file opened
// with the desktop's opener (xdg-open). When that fails too, the user is told, not only the log.
namespace FileManagerReveal {

struct Options
{
    // Replaces the desktop's opener for the fallback (tests); the folder counts as shown.
    std::function<void(const QUrl &folder)> openFolder;
    // The opener program, run with the folder's URL; it fails when it cannot start or exits with an error.
    QString opener = QStringLiteral("xdg-open");
    // How long the file manager may take before the opener is tried.
    std::chrono::milliseconds deadline { 3000 };
    // Nothing could show the folder; empty: the handler set with setUnansweredHandler.
    std::function<void(const QString &folderPath)> unanswered;
};

// Returns at once; the file manager is asked asynchronously. `openFolder` replaces the desktop's
// default handler for the fallback (tests).
void reveal(const QString &filePath, std::function<void(const QUrl &folder)> openFolder = {});
// Several files selected at once (a file manager shows them in one window where it can); the fallback
// opens the folder of the first.
void reveal(const QStringList &filePaths, std::function<void(const QUrl &folder)> openFolder = {});
void reveal(const QStringList &filePaths, const Options &options);

// What the program does when nothing could show a folder (it tells the user). GUI thread.
void setUnansweredHandler(std::function<void(const QString &folderPath)> handler);

} // namespace FileManagerReveal
