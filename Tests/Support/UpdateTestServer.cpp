#include "Support/UpdateTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace UpdateTestKit {

QString openssl(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(10000))
        return QStringLiteral("openssl did not start");
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError()) + QStringLiteral(" (openssl failed)");
    return {};
}

KeyPair makeKeyPair(const QString &folder, const QString &name)
{
    KeyPair pair;
    pair.privateKeyFile = folder + u'/' + name + QStringLiteral(".pem");
    const QString publicFile = folder + u'/' + name + QStringLiteral(".pub.der");
    if (!openssl({ QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                     QStringLiteral("-out"), pair.privateKeyFile })
             .isEmpty()
        || !openssl({ QStringLiteral("pkey"), QStringLiteral("-in"), pair.privateKeyFile, QStringLiteral("-pubout"),
                        QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), publicFile })
                .isEmpty())
        return pair;
    QFile der(publicFile);
    if (der.open(QIODevice::ReadOnly))
        pair.publicKey = der.readAll().right(32); // the raw key ends the SubjectPublicKeyInfo
    return pair;
}

QByteArray sign(const KeyPair &key, const QByteArray &message)
{
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("statement"));
    const QString out = folder.filePath(QStringLiteral("signature"));
    QFile statement(in);
    if (!statement.open(QIODevice::WriteOnly) || statement.write(message) != message.size())
        return {};
    statement.close();
    if (!openssl(
            { QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"), QStringLiteral("-inkey"),
                key.privateKeyFile, QStringLiteral("-in"), in, QStringLiteral("-out"), out })
             .isEmpty())
        return {};
    QFile signature(out);
    return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
}

QByteArray tarGz(const QList<Member> &members)
{
    QJsonArray list;
    for (const Member &member : members) {
        list.append(QJsonObject { { QStringLiteral("name"), member.name }, { QStringLiteral("type"), member.type },
            { QStringLiteral("data"), QString::fromLatin1(member.data.toBase64()) },
            { QStringLiteral("mode"), member.mode }, { QStringLiteral("target"), member.target } });
    }
    static const char script[] = R"(
import base64, io, json, sys, tarfile
members = json.load(sys.stdin)
out = io.BytesIO()
kinds = {"file": tarfile.REGTYPE, "dir": tarfile.DIRTYPE, "symlink": tarfile.SYMTYPE,
         "hardlink": tarfile.LNKTYPE, "chardev": tarfile.CHRTYPE, "fifo": tarfile.FIFOTYPE}
with tarfile.open(fileobj=out, mode="w:gz", format=tarfile.PAX_FORMAT) as tar:
    for m in members:
        info = tarfile.TarInfo(m["name"])
        info.type = kinds[m["type"]]
        info.mode = m["mode"]
        info.linkname = m["target"]
        data = base64.b64decode(m["data"])
        if info.type == tarfile.REGTYPE:
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))
        else:
            tar.addfile(info)
sys.stdout.buffer.write(out.getvalue())
)";
    QProcess python;
    python.start(QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(script) });
    if (!python.waitForStarted(10000))
        return {};
    python.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

bool makeInstallRoot(const QString &root, const QString &version)
{
    const QString bin = root + QStringLiteral("/versions/") + version + QStringLiteral("/bin");
    if (!QDir().mkpath(bin))
        return false;
    QFile program(bin + QStringLiteral("/lumatrope"));
    if (!program.open(QIODevice::WriteOnly) || program.write("#!/bin/sh\nexit 0\n") < 0)
        return false;
    program.close();
    return program.setPermissions(program.permissions() | QFile::ExeOwner)
        && QFile::link(QStringLiteral("versions/") + version, root + QStringLiteral("/current"));
}

UpdateFeedItem publishRelease(
    UpdateTestServer &server, const KeyPair &key, const QString &version, const QByteArray &archive)
{
    const QString path = QStringLiteral("/lumatrope-%1.tar.gz").arg(version);
    UpdateFeedItem item;
    item.version = version;
    item.architecture = QStringLiteral("x86_64");
    item.archive = server.url(path);
    item.length = archive.size();
    item.sha256 = QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
    item.signature = sign(key, UpdateFeed::statement(QStringLiteral("Lumatrope"), item));
    server.serve(path, { 200, archive, {} });
    server.serve(QStringLiteral("/appcast.xml"), { 200, UpdateFeed::write({ item }), {} });
    return item;
}

QList<Member> releaseMembers(const QString &version)
{
    const QByteArray script = "#!/bin/sh\n"
                              "[ -n \"$LUMATROPE_TEST_RECORD\" ] || exit 0\n"
                              "echo \"version "
        + version.toUtf8()
        + "\" >> \"$LUMATROPE_TEST_RECORD\"\n"
          "echo \"after ${LUMATROPE_RELAUNCH_AFTER:-none}\" >> \"$LUMATROPE_TEST_RECORD\"\n"
          "for a in \"$@\"; do echo \"argument $a\" >> \"$LUMATROPE_TEST_RECORD\"; done\n";
    return {
        { QStringLiteral("bin"), QStringLiteral("dir"), {}, 0755, {} },
        { QStringLiteral("bin/lumatrope"), QStringLiteral("file"), script, 0755, {} },
        { QStringLiteral("share/lumatrope/VERSION"), QStringLiteral("file"), version.toUtf8(), 0644, {} },
    };
}

} // namespace UpdateTestKit

UpdateTestServer::UpdateTestServer(const QString &folder, QObject *parent) : QTcpServer(parent)
{
    using UpdateTestKit::openssl;
    const QString caKey = folder + QStringLiteral("/ca.key");
    const QString caCert = folder + QStringLiteral("/ca.pem");
    const QString key = folder + QStringLiteral("/server.key");
    const QString request = folder + QStringLiteral("/server.csr");
    const QString cert = folder + QStringLiteral("/server.pem");
    const QString extensions = folder + QStringLiteral("/server.ext");
    QFile ext(extensions);
    if (ext.open(QIODevice::WriteOnly))
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    ext.close();
    const QStringList steps[] = {
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), caCert, QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Lumatrope Test Authority") },
        { QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
            QStringLiteral("-out"), request, QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") },
        { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"), caCert,
            QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), cert,
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), extensions },
    };
    for (const QStringList &step : steps) {
        m_failure = openssl(step);
        if (!m_failure.isEmpty())
            return;
    }
    const auto readAll = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    m_authority = QSslCertificate(readAll(caCert));
    m_certificate = QSslCertificate(readAll(cert));
    m_key = QSslKey(readAll(key), QSsl::Ec);
    if (m_authority.isNull() || m_certificate.isNull() || m_key.isNull()) {
        m_failure = QStringLiteral("the test certificates are unreadable");
        return;
    }
    m_ready = listen(QHostAddress::LocalHost);
    if (!m_ready)
        m_failure = errorString();
}

QUrl UpdateTestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

void UpdateTestServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        *request += socket->readAll();
        if (!request->contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
        const QString path = words.size() >= 2 ? QString::fromLatin1(words.at(1)) : QString();
        m_requests[path] += 1;
        const Route route = m_routes.value(path, Route { 404, "not here", {} });
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " Test\r\n";
        if (!route.location.isEmpty())
            answer += "Location: " + route.location + "\r\n";
        answer += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n";
        const int interval = m_trickled.value(path, 0);
        if (interval != 0) {
            socket->write(answer);
            if (interval < 0)
                return;
            auto *drip = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(drip, &QTimer::timeout, socket, [socket, drip, sent, body = route.body] {
                if (*sent >= body.size()) {
                    drip->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            drip->start(interval);
            return;
        }
        answer += route.body;
        socket->write(answer);
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    socket->startServerEncryption();
}
