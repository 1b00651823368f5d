#pragma once

#include "FramewrightCore/Updates/UpdateFeed.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrl>

// A loopback HTTPS server for update tests, with its own certificate authority made at run time (the
// openssl command line): the updater under test trusts that authority only. Answers each GET from a
// table of routes and closes the connection.
class UpdateTestServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // for redirects
    };

    // Makes the authority and the server's certificate in `folder` and listens on 127.0.0.1.
    explicit UpdateTestServer(const QString &folder, QObject *parent = nullptr);

    bool isReady() const { return m_ready; }
    QString failure() const { return m_failure; }
    QList<QSslCertificate> authorities() const { return { m_authority }; }
    QUrl url(const QString &path) const;

    void serve(const QString &path, const Route &route) { m_routes.insert(path, route); }
    // The route's body goes out one byte every `intervalMs` after its headers, as a server that
    // trickles: a transfer timeout never trips, only a deadline for the whole transfer ends it.
    void trickle(const QString &path, int intervalMs) { m_trickled.insert(path, intervalMs); }
    // The route's headers go out, then nothing more, and the connection stays open.
    void stall(const QString &path) { m_trickled.insert(path, -1); }
    int requestCount(const QString &path) const { return m_requests.value(path); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool m_ready = false;
    QString m_failure;
    QSslCertificate m_authority;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_trickled; // -1: stalled
    QHash<QString, int> m_requests;
};

// Release keys and archives made at run time, so that no private key ever sits in the repository.
namespace UpdateTestKit {

struct KeyPair
{
    QString privateKeyFile; // PEM
    QByteArray publicKey; // 32 raw bytes
};

// Runs openssl with `arguments`; empty on success, else its error output.
QString openssl(const QStringList &arguments, const QByteArray &input = {});

KeyPair makeKeyPair(const QString &folder, const QString &name);
QByteArray sign(const KeyPair &key, const QByteArray &message);

// One member of a test archive. type: "file", "dir", "symlink", "hardlink", "chardev", "fifo".
struct Member
{
    QString name;
    QString type = QStringLiteral("file");
    QByteArray data;
    int mode = 0644;
    QString target; // links
};

// A gzip-compressed tar archive of `members` (Python's tarfile writes what tar refuses to).
QByteArray tarGz(const QList<Member> &members);

// An old version as the install script leaves one: versions/<version>/bin/lumatrope, a script that
// exits at once, and a `current` link to it.
bool makeInstallRoot(const QString &root, const QString &version = QStringLiteral("1.0.0"));

// Serves `archive` as the signed x86_64 release `version`, and a feed at /appcast.xml that offers it
// alone; answers the feed's item.
UpdateFeedItem publishRelease(
    UpdateTestServer &server, const KeyPair &key, const QString &version, const QByteArray &archive);

// The members of a well-formed release whose bin/lumatrope is a shell script that appends its
// arguments, one per line, to the file the environment variable LUMATROPE_TEST_RECORD names.
QList<Member> releaseMembers(const QString &version);

} // namespace UpdateTestKit
