#pragma once

#include "FramewrightCore/Search/SearchModelFile.h"
#include "FramewrightSearch/Download/DownloadConnection.h"

#include <QList>
#include <QString>
#include <QUrl>

// Where the model store keeps the model and where it fetches it from. The program passes its model
// folder and keeps everything else as it is; tests point the store at a server of their own.
struct ModelStoreSetup
{
    QString root; // the base folder; each revision gets a folder of its own inside it
    QList<SearchModelFile> files = SearchModelFile::files();
    QString revision = SearchModelFile::revision();
    QString directoryName = SearchModelFile::directoryName();
    // Scheme, host and port of the model hub; each file's path is kept from SearchModelFile::url().
    QUrl hub = QUrl(QStringLiteral("https://") + SearchModelFile::hubHost());
    DownloadConnection connection;

    QUrl url(const SearchModelFile &file) const
    {
        QUrl address = file.url();
        address.setScheme(hub.scheme());
        address.setHost(hub.host());
        address.setPort(hub.port());
        return address;
    }

    qint64 totalBytes() const
    {
        qint64 total = 0;
        for (const SearchModelFile &file : files)
            total += file.bytes;
        return total;
    }
};
