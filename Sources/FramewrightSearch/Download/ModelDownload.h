#pragma once

#include "FramewrightSearch/Download/DownloadConnection.h"
#include "FramewrightSearch/Errors/SearchFailure.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The transfer of one model file over https, streamed straight into a new file. Every hop of the
// request must be https, the answer must be a whole 200 (no resumed 206), and the body must have
// exactly the expected size: more bytes stop the transfer at once as an integrity failure. A failed
// or cancelled transfer removes what it wrote. One instance serves one file; it lives on the thread
// of the network manager it is given.
class ModelDownload : public QObject
{
    Q_OBJECT
public:
    ModelDownload(QNetworkAccessManager *network, const DownloadConnection &connection, QObject *parent = nullptr);
    ~ModelDownload() override;

    // `destination` must not exist; it is created owner-only. Ends with finished(), exactly once.
    void start(const QUrl &url, const QString &destination, qint64 expectedBytes);
    // Stops the transfer (before, during or after it); a transfer in flight then ends cancelled.
    void cancel();

signals:
    void progressed(qint64 bytesWritten);
    void finished(const std::optional<SearchFailure> &failure);

private:
    void onRedirected(const QUrl &url);
    void onReadyRead();
    void onFinished();
    void finish(const std::optional<SearchFailure> &failure);
    bool writeAvailable();

    QNetworkAccessManager *m_network;
    DownloadConnection m_connection;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QTimer m_stallTimer;
    QTimer m_wholeTimer;
    qint64 m_expected = 0;
    qint64 m_written = 0;
    bool m_cancelled = false;
    bool m_done = false;
    std::optional<SearchFailure> m_failure; // set when we stopped the reply ourselves
};
