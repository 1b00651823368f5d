/*
 * Lets tests run real TLS exchanges over the loopback address without any outside host. One class
 * calls the openssl program to create a throwaway authority and a server certificate signed by it.
 * Its server configuration goes into the HTTPS server's constructor, while a client under test
 * needs the authority certificate to accept the connection. Each request is then looked up by path
 * in a table that the test fills, and the reply is sent complete, cut short and left hanging, or
 * cut short and dropped.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

// An authority and a server certificate for 127.0.0.1, made for this test run only.
class TestAuthority
{
public:
    TestAuthority()
    {
        const QString ext = m_folder.filePath(QStringLiteral("ext.cnf"));
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return;
        // Clients compare an IP address in a URL with the certificate's IP entries, so the address
        // must stand here as well as in the subject. Closing the file flushes it before openssl
        // reads it.
        extFile.write("subjectAltName=IP:127.0.0.1\n");
        extFile.close();
        const QStringList ec { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes") };
        // The order matters: the last step signs server.csr with ca.pem and ca.key from the steps
        // before. The first failure skips the rest and leaves m_ok false.
        m_ok = run(QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + ec
                   + QStringList { QStringLiteral("-keyout"), file("ca.key"), QStringLiteral("-out"), file("ca.pem"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=Lumatrope Test Authority") })
            && run(QStringList { QStringLiteral("req") } + ec
                + QStringList { QStringLiteral("-keyout"), file("server.key"), QStringLiteral("-out"),
                    file("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") })
            && run({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), file("server.csr"),
                QStringLiteral("-CA"), file("ca.pem"), QStringLiteral("-CAkey"), file("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), file("server.pem"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), ext });
    }

    bool isValid() const { return m_ok; }
    // The path is valid only while this object lives, as the temporary folder is removed with it.
    QString authorityPath() const { return file("ca.pem"); }
    QList<QSslCertificate> authority() const { return QSslCertificate::fromPath(file("ca.pem")); }
    QSslConfiguration serverConfiguration() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate::fromPath(file("server.pem")).value(0));
        QFile key(file("server.key"));
        // The key type must match the "ec" keys requested in the constructor.
        if (key.open(QIODevice::ReadOnly))
            configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }

private:
    QString file(const char *name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    bool run(const QStringList &arguments)
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        openssl.start(QStringLiteral("openssl"), arguments);
        // False if openssl cannot be started, crashes, exits with a non-zero status or runs longer
        // than 30 seconds.
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit
            && openssl.exitCode() == 0;
    }

    QTemporaryDir m_folder;
    bool m_ok = false;
};

// A small HTTPS server on 127.0.0.1 that answers each path as told, including badly.
class LoopbackHttpsServer : public QObject
{
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // for a redirect
        enum class Ending { whole, stall, disconnect } ending = Ending::whole;
    };

    explicit LoopbackHttpsServer(const QSslConfiguration &configuration)
    {
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // Port 0 lets the system pick a free port, which base() and port() then report.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    // Setting the same path again replaces its route, so a test can change the answer between
    // requests.
    void route(const QString &path, const Route &route) { m_routes.insert(path, route); }
    QUrl base() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort())); }
    quint16 port() const { return m_server.serverPort(); }
    int requestCount() const { return m_requests; }
    QStringList paths() const { return m_paths; }

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto *buffer = new QByteArray;
        // The buffer belongs to the socket's lifetime: disconnecting schedules the socket's
        // deletion, which in turn frees the buffer.
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // A request can arrive in several pieces; nothing is answered until the blank line
            // that ends its headers is there.
            if (end < 0)
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->remove(0, end + 4);
            // "GET /a?b=1 HTTP/1.1" gives "/a?b=1", so a route must include the query. Paths
            // without a route are counted and recorded too, then get the 404.
            const QString path = QString::fromUtf8(requestLine.value(1));
            ++m_requests;
            m_paths << path;
            answer(socket, m_routes.value(path, Route { 404, "missing", {}, Route::Ending::whole }));
        });
    }

    void answer(QTcpSocket *socket, const Route &route)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
        // The full size is announced for each ending. With a 10-byte body, stall and disconnect
        // promise 10 bytes but send 5, so the client can tell that the answer is incomplete.
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        if (!route.location.isEmpty())
            head += "Location: " + route.location + "\r\n";
        head += "Content-Type: application/octet-stream\r\n\r\n";
        if (route.ending == Route::Ending::whole) {
            socket->write(head + route.body);
            return;
        }
        socket->write(head + route.body.left(route.body.size() / 2));
        if (route.ending == Route::Ending::disconnect) {
            socket->flush();
            // abort() discards unsent data, so the flush and the 100 ms give the first half time
            // to leave. With the socket as context, the timer does nothing if the socket is
            // already gone.
            QTimer::singleShot(100, socket, [socket] { socket->abort(); });
        }
    }

    QSslServer m_server;
    QHash<QString, Route> m_routes;
    int m_requests = 0;
    QStringList m_paths;
};
