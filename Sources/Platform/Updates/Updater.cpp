#include "Platform/Updates/Updater.h"

#include "FramewrightCore/ReleaseNotes/AppVersion.h"
#include "Platform/Updates/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

Updater::Updater(UpdaterSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_network(new QNetworkAccessManager(this))
{
    // Every redirect is judged by get(): only https may follow.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        abortReply(QStringLiteral("the update server did not finish within %1 seconds")
                       .arg(std::chrono::duration_cast<std::chrono::seconds>(m_deadline.intervalAsDuration()).count()),
            UpdateFailure::timeout);
    });
}

Updater::~Updater()
{
    for (QNetworkReply *reply : { m_reply.data(), m_notesReply.data() }) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
        }
    }
    // The worker writes into the unpacking folder that this object removes.
    if (m_worker)
        m_worker->wait();
}

bool Updater::busy() const
{
    return m_reply || m_unpacking;
}

QSslConfiguration Updater::trusting() const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_settings.authorities.isEmpty())
        ssl.setCaCertificates(m_settings.authorities);
    return ssl;
}

QNetworkReply *Updater::get(const QUrl &url, int deadlineMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(m_settings.timeoutMs);
    QSslConfiguration ssl = trusting();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    m_abortReason.clear();
    m_abortKind = UpdateFailure::connection;
    QNetworkReply *reply = m_network->get(request);
    m_deadline.start(deadlineMs);
    connect(reply, &QNetworkReply::redirected, reply, [this, reply](const QUrl &next) {
        if (next.scheme() == u"https") {
            emit reply->redirectAllowed();
            return;
        }
        abortReply(QStringLiteral("a redirect to a non-https address was refused"), UpdateFailure::insecure);
    });
    return reply;
}

void Updater::abortReply(const QString &reason, UpdateFailure kind)
{
    if (!m_reply || !m_abortReason.isEmpty())
        return;
    m_abortReason = reason;
    m_abortKind = kind;
    m_reply->abort();
}

void Updater::failReply(QNetworkReply *reply)
{
    if (!m_abortReason.isEmpty()) {
        fail(m_abortReason, m_abortKind);
        return;
    }
    // Qt ends a transfer that stalls past its timeout as "Operation canceled": it is the server that
    // stopped answering, and nobody cancelled anything (our own cancel disconnects first).
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        fail(QStringLiteral("the update server stopped answering for %1 seconds").arg(m_settings.timeoutMs / 1000),
            UpdateFailure::timeout);
        return;
    }
    fail(reply->errorString(),
        reply->error() == QNetworkReply::TimeoutError ? UpdateFailure::timeout : UpdateFailure::connection);
}

bool Updater::signedProperly(const UpdateFeedItem &item) const
{
    return UpdateSignature::verify(
        m_settings.publicKey, UpdateFeed::statement(m_settings.product, item), item.signature);
}

void Updater::check()
{
    if (busy())
        return;
    if (m_settings.feed.scheme() != u"https") {
        fail(QStringLiteral("the update feed is not an https address"), UpdateFailure::insecure);
        return;
    }
    m_feed.clear();
    m_reply = get(m_settings.feed, m_settings.checkDeadlineMs);
    connect(m_reply, &QNetworkReply::readyRead, this, &Updater::feedArrived);
    connect(m_reply, &QNetworkReply::finished, this, &Updater::feedFinished);
}

void Updater::feedArrived()
{
    m_feed += m_reply->readAll();
    if (m_feed.size() > UpdateFeed::maximumSize)
        abortReply(QStringLiteral("the update feed is larger than allowed"), UpdateFailure::refused);
}

bool Updater::endReply(QNetworkReply *reply, const QString &what)
{
    m_deadline.stop();
    reply->deleteLater();
    if (!m_abortReason.isEmpty() || reply->error() != QNetworkReply::NoError) {
        failReply(reply);
        m_reply = nullptr;
        return false;
    }
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        fail(QStringLiteral("%1 answered HTTP %2").arg(what).arg(status));
        return false;
    }
    return true;
}

void Updater::feedFinished()
{
    QNetworkReply *reply = m_reply;
    if (!endReply(reply, QStringLiteral("the update feed")))
        return;
    m_feed += reply->readAll();
    const std::optional<QList<UpdateFeedItem>> items = UpdateFeed::parse(m_feed);
    if (!items) {
        fail(QStringLiteral("the update feed is not readable"), UpdateFailure::refused);
        return;
    }
    QList<UpdateFeedItem> trusted;
    bool refused = false;
    for (const UpdateFeedItem &item : *items) {
        if (item.architecture != m_settings.architecture
            || AppVersion::compare(item.version, m_settings.runningVersion) <= 0)
            continue;
        if (signedProperly(item))
            trusted.append(item);
        else
            refused = true;
    }
    const auto newest = UpdateFeed::newest(trusted, m_settings.architecture, m_settings.runningVersion);
    if (newest)
        emit found(*newest);
    else if (refused)
        fail(QStringLiteral("the update's signature does not match the release key"), UpdateFailure::signature);
    else
        emit notFound();
}

void Updater::download(const UpdateFeedItem &item)
{
    if (busy())
        return;
    // The item may have been kept since the check: it is judged again as if it were new.
    if (item.architecture != m_settings.architecture || !UpdateFeed::isPlainVersion(item.version)
        || AppVersion::compare(item.version, m_settings.runningVersion) <= 0) {
        fail(QStringLiteral("version %1 is not newer than the running %2").arg(item.version, m_settings.runningVersion),
            UpdateFailure::refused);
        return;
    }
    if (AppVersion::compare(item.version, installRoot().currentVersion()) <= 0) {
        fail(
            QStringLiteral("version %1 is not newer than the installed one").arg(item.version), UpdateFailure::refused);
        return;
    }
    if (!signedProperly(item)) {
        fail(QStringLiteral("the update's signature does not match the release key"), UpdateFailure::signature);
        return;
    }
    if (item.archive.scheme() != u"https") {
        fail(QStringLiteral("the update's address is not https"), UpdateFailure::insecure);
        return;
    }
    QString error;
    const QString staging = installRoot().stagingFolder(&error);
    if (staging.isEmpty()) {
        fail(error, UpdateFailure::local);
        return;
    }
    m_download = std::make_unique<QTemporaryFile>(staging + QStringLiteral("/download-XXXXXX"));
    if (!m_download->open()) { // QTemporaryFile makes its file 0600
        fail(QStringLiteral("cannot make the download file: %1").arg(m_download->errorString()), UpdateFailure::local);
        return;
    }
    m_item = item;
    m_received = 0;
    m_hash.reset();
    m_reply = get(item.archive, m_settings.downloadDeadlineMs);
    connect(m_reply, &QNetworkReply::readyRead, this, &Updater::archiveArrived);
    connect(m_reply, &QNetworkReply::finished, this, &Updater::archiveFinished);
    emit downloadStarted();
    emit progress(0, item.length);
}

bool Updater::writeStaged(QFile &file, const QByteArray &data)
{
    return file.write(data) == data.size();
}

void Updater::archiveArrived()
{
    if (!m_reply || !m_abortReason.isEmpty())
        return;
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    if (m_received > m_item.length) {
        abortReply(QStringLiteral("the download is longer than the signed length"), UpdateFailure::refused);
        return;
    }
    if (!writeStaged(*m_download, data)) {
        abortReply(
            QStringLiteral("cannot write the download: %1").arg(m_download->errorString()), UpdateFailure::local);
        return;
    }
    m_hash.addData(data);
    emit progress(m_received, m_item.length);
}

void Updater::archiveFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    archiveArrived();
    if (!endReply(reply, QStringLiteral("the update download")))
        return;
    if (m_received != m_item.length) {
        fail(QStringLiteral("the download ended after %1 of %2 bytes").arg(m_received).arg(m_item.length),
            UpdateFailure::refused);
        return;
    }
    if (m_hash.result() != m_item.sha256) {
        fail(QStringLiteral("the download's SHA-256 does not match the signed one"), UpdateFailure::refused);
        return;
    }
    if (!m_download->flush() || ::fsync(m_download->handle()) != 0) {
        fail(QStringLiteral("cannot write the download: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
            UpdateFailure::local);
        return;
    }
    m_download->close();

    QString error;
    const QString staging = installRoot().stagingFolder(&error);
    m_unpackFolder = std::make_unique<QTemporaryDir>(staging + QStringLiteral("/unpack-XXXXXX"));
    if (staging.isEmpty() || !m_unpackFolder->isValid()) {
        fail(error.isEmpty() ? QStringLiteral("cannot make the unpacking folder") : error, UpdateFailure::local);
        return;
    }
    emit unpacking();
    m_unpacking = true;
    const QString archive = m_download->fileName();
    const QString folder = m_unpackFolder->path();
    const ArchiveUnpacker::Limits limits = m_settings.limits;
    auto result = std::make_shared<QString>();
    QThread *worker = QThread::create(
        [result, archive, folder, limits] { *result = ArchiveUnpacker::unpack(archive, folder, limits); });
    m_worker = worker;
    connect(worker, &QThread::finished, this, [this, worker, result] {
        worker->deleteLater();
        unpacked(*result);
    });
    worker->start();
}

void Updater::unpacked(const QString &error)
{
    m_unpacking = false;
    if (!error.isEmpty()) {
        fail(QStringLiteral("the update archive was refused: %1").arg(error), UpdateFailure::archive);
        return;
    }
    const QString target = installRoot().versionFolder(m_item.version);
    QDir().mkpath(QFileInfo(target).path());
    // A tree left by an earlier attempt that never became current is not trusted: it goes.
    if (QFileInfo::exists(target) && installRoot().currentVersion() != m_item.version)
        QDir(target).removeRecursively();
    QFile::setPermissions(m_unpackFolder->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    if (::rename(QFile::encodeName(m_unpackFolder->path()).constData(), QFile::encodeName(target).constData()) != 0) {
        fail(QStringLiteral("cannot move the new version into place: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))),
            UpdateFailure::local);
        return;
    }
    m_unpackFolder->setAutoRemove(false);
    clearStaging();
    emit ready(m_item);
}

QString Updater::install(const QString &version)
{
    if (AppVersion::compare(version, m_settings.runningVersion) <= 0)
        return QStringLiteral("version %1 is not newer than the running %2").arg(version, m_settings.runningVersion);
    return installRoot().makeCurrent(version);
}

void Updater::fetchNotes(const UpdateFeedItem &item)
{
    if (m_notesReply) {
        m_notesReply->disconnect(this);
        m_notesReply->abort();
        m_notesReply->deleteLater();
    }
    if (item.releaseNotes.scheme() != u"https")
        return;
    QNetworkRequest request(item.releaseNotes);
    request.setTransferTimeout(m_settings.timeoutMs);
    request.setSslConfiguration(trusting());
    // Notes may move, but only to another https address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_notesReply = reply;
    // A trickling server would hold the fetch open for ever; the reply is the timer's context.
    QTimer::singleShot(m_settings.checkDeadlineMs, reply, [reply] { reply->abort(); });
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] {
        *body += reply->readAll();
        if (body->size() > UpdateFeed::maximumSize)
            reply->abort();
    });
    const QString version = item.version;
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, version] {
        reply->deleteLater();
        if (m_notesReply == reply)
            m_notesReply = nullptr;
        *body += reply->readAll();
        if (reply->error() != QNetworkReply::NoError || body->size() > UpdateFeed::maximumSize
            || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200
            || reply->url().scheme() != u"https")
            return;
        emit notesFetched(version, *body);
    });
}

void Updater::cancel()
{
    // Unpacking is short and cannot stop halfway: it ends by itself and reports.
    if (m_unpacking)
        return;
    m_deadline.stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    clearStaging();
}

void Updater::fail(const QString &message, UpdateFailure kind)
{
    clearStaging();
    emit failed(message, kind);
}

void Updater::clearStaging()
{
    m_download.reset();
    m_unpackFolder.reset();
}
