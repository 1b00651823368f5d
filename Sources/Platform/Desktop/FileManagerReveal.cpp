#include "Platform/Desktop/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace FileManagerReveal {

void reveal(const QString &filePath, std::function<void(const QUrl &folder)> openFolder)
{
    reveal(QStringList { filePath }, std::move(openFolder));
}

void reveal(const QStringList &filePaths, std::function<void(const QUrl &folder)> openFolder)
{
    if (filePaths.isEmpty())
        return;
    QStringList fileUrls;
    for (const QString &path : filePaths)
        fileUrls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    const QUrl folderUrl = QUrl::fromLocalFile(QFileInfo(filePaths.first()).absolutePath());
    auto fallback = [folderUrl, openFolder = std::move(openFolder)] {
        if (openFolder)
            openFolder(folderUrl);
        else
            QDesktopServices::openUrl(folderUrl);
    };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    message << fileUrls << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [fallback = std::move(fallback)](QDBusPendingCallWatcher *call) {
            if (call->isError())
                fallback();
            call->deleteLater();
        });
}

} // namespace FileManagerReveal
