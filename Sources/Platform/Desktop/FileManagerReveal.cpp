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
    const QFileInfo info(filePath);
    const QUrl fileUrl = QUrl::fromLocalFile(info.absoluteFilePath());
    const QUrl folderUrl = QUrl::fromLocalFile(info.absolutePath());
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
    message << QStringList { fileUrl.toString(QUrl::FullyEncoded) } << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [fallback = std::move(fallback)](QDBusPendingCallWatcher *call) {
            if (call->isError())
                fallback();
            call->deleteLater();
        });
}

} // namespace FileManagerReveal
