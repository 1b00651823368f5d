#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Shows a file selected in the user's file manager: org.freedesktop.FileManager1.ShowItems on the
// session bus, and, when no file manager answers it, the folder that holds the file opened with the
// desktop's default handler.
namespace FileManagerReveal {

// Returns at once; the file manager is asked asynchronously. `openFolder` replaces the desktop's
// default handler for the fallback (tests); without it QDesktopServices opens the folder.
void reveal(const QString &filePath, std::function<void(const QUrl &folder)> openFolder = {});
// Several files selected at once (a file manager shows them in one window where it can); the fallback
// opens the folder of the first.
void reveal(const QStringList &filePaths, std::function<void(const QUrl &folder)> openFolder = {});

} // namespace FileManagerReveal
