#pragma once

#include "FramewrightCore/Updates/UpdateFeed.h"
#include "Platform/Updates/ArchiveUnpacker.h"
#include "Platform/Updates/UpdateFailure.h"
#include "Platform/Updates/UpdateInstallRoot.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QSslConfiguration;
class QTemporaryDir;
class QTemporaryFile;
class QThread;

// Where updates come from and whom to trust. Given only by whoever makes the updater: the program
// passes its built-in values, tests their own server, key and authority.
struct UpdaterSettings
{
    QUrl feed; // https
    QByteArray publicKey; // Ed25519, 32 raw bytes
    QList<QSslCertificate> authorities; // empty: the system's
    QString root; // the self-updating install root
    QString runningVersion;
    QString architecture;
    QString product = QStringLiteral("Lumatrope");
    int timeoutMs = 60000; // without a byte received
    // However the bytes come: a server that trickles one byte at a time never trips the timeout above.
    int checkDeadlineMs = 2 * 60 * 1000; // the whole check
    int downloadDeadlineMs = 30 * 60 * 1000; // the whole download
    ArchiveUnpacker::Limits limits;
};

// Our own signed updater, free of any window: reads the feed, picks the newest signed release for this
// machine, downloads it with its length and digest checked, unpacks it beside the installed versions and
// swaps the current link. Every failure leaves the installed tree as it was and the staging folder empty.
class Updater : public QObject
{
    Q_OBJECT

public:
    explicit Updater(UpdaterSettings settings, QObject *parent = nullptr);
    ~Updater() override;

    const UpdaterSettings &settings() const { return m_settings; }
    UpdateInstallRoot installRoot() const { return UpdateInstallRoot(m_settings.root); }
    bool busy() const;

    // Reads the feed: found, notFound or failed follow, within the check deadline.
    virtual void check();
    // Downloads, checks and unpacks `item`: downloadStarted, progress, unpacking, then ready or failed;
    // the transfer ends within the download deadline.
    virtual void download(const UpdateFeedItem &item);
    // Stops a running check or download; nothing is reported for it.
    virtual void cancel();
    // Makes the unpacked `version` the current one. Empty on success, else the reason.
    virtual QString install(const QString &version);
    // Fetches the item's release notes (https, at most 1 MiB, within the check deadline); notesFetched follows
    // only on success. A newer fetch replaces a running one.
    virtual void fetchNotes(const UpdateFeedItem &item);

signals:
    void found(const UpdateFeedItem &item);
    void notFound();
    void failed(const QString &message, UpdateFailure kind = UpdateFailure::connection);
    void downloadStarted();
    void progress(qint64 received, qint64 expected);
    void unpacking();
    void ready(const UpdateFeedItem &item);
    void notesFetched(const QString &version, const QByteArray &document);

protected:
    // Writes one piece of the download; false when the file refused it (a full disk). Tests replace it.
    virtual bool writeStaged(QFile &file, const QByteArray &data);

private:
    // The system's TLS settings, trusting the settings' authorities where there are any.
    QSslConfiguration trusting() const;
    QNetworkReply *get(const QUrl &url, int deadlineMs);
    // The failure of a finished reply: ours when we stopped it, else what the network said.
    void failReply(QNetworkReply *reply);
    // Ends the running reply: true when it finished with HTTP 200, else its failure is reported, named
    // as `what` ("the update feed") where the server answered another status.
    bool endReply(QNetworkReply *reply, const QString &what);
    bool signedProperly(const UpdateFeedItem &item) const;
    void feedArrived();
    void feedFinished();
    void archiveArrived();
    void archiveFinished();
    void unpacked(const QString &error);
    void fail(const QString &message, UpdateFailure kind = UpdateFailure::connection);
    void abortReply(const QString &reason, UpdateFailure kind);
    void clearStaging();

    UpdaterSettings m_settings;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QPointer<QNetworkReply> m_notesReply;
    QString m_abortReason;
    UpdateFailure m_abortKind = UpdateFailure::connection;
    QTimer m_deadline;
    QByteArray m_feed;
    UpdateFeedItem m_item;
    qint64 m_received = 0;
    QCryptographicHash m_hash { QCryptographicHash::Sha256 };
    std::unique_ptr<QTemporaryFile> m_download;
    std::unique_ptr<QTemporaryDir> m_unpackFolder;
    bool m_unpacking = false;
    QPointer<QThread> m_worker;
};
