/*
 * Streams one https answer into a newly created file and reports the outcome through finished().
 * start() opens the file and sends the request, onReadyRead() passes the arriving bytes to
 * writeAvailable(), and onFinished() checks the total and syncs the file. Timeouts, refused
 * redirects, write failures and cancel() share one path: they record the reason first and then
 * abort the reply, whose finished signal leads through onFinished() to finish(). That method stops
 * the timers, releases the reply and removes a partial file before it emits the result.
 */
#include "FramewrightSearch/Download/ModelDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool isHttps(const QUrl &url)
{
    return url.scheme() == QLatin1String("https");
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

ModelDownload::ModelDownload(QNetworkAccessManager *network, const DownloadConnection &connection, QObject *parent)
    : QObject(parent), m_network(network), m_connection(connection)
{
    m_stallTimer.setSingleShot(true);
    m_wholeTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        // The reason must be stored before abort(), because onFinished() reads it when the aborted
        // reply signals its end.
        m_failure = SearchFailure::system(QStringLiteral("The connection timed out."));
        if (m_reply)
            m_reply->abort();
    });
    // Unlike the stall timer, this one is not restarted by arriving data, so a slow but steady
    // transfer ends here too.
    connect(&m_wholeTimer, &QTimer::timeout, this, [this] {
        m_failure = SearchFailure::of(LocalSearchError::download);
        if (m_reply)
            m_reply->abort();
    });
}

ModelDownload::~ModelDownload()
{
    if (m_reply) {
        // Disconnected first, so that the finished signal from abort() does not call back into an
        // object that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Still open and not done means the transfer was cut off, so the partial file goes as well.
    if (!m_done && m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}

void ModelDownload::start(const QUrl &url, const QString &destination, qint64 expectedBytes)
{
    m_expected = expectedBytes;
    // Early failures are queued, so finished() is not emitted from inside start() and the caller
    // can still connect to it afterwards. The queued call is dropped if this object is destroyed
    // first.
    auto finishSoon = [this](const std::optional<SearchFailure> &failure) {
        QMetaObject::invokeMethod(
            this, [this, failure] { finish(failure); }, Qt::QueuedConnection);
    };
    if (m_cancelled)
        return finishSoon(SearchFailure::cancelled());
    if (!isHttps(url))
        return finishSoon(SearchFailure::of(LocalSearchError::download));

    m_file.setFileName(destination);
    // NewOnly: a file already there is somebody else's, never one to append to (there is no resume).
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return finishSoon(SearchFailure::system(m_file.errorString()));

    QNetworkRequest request(url);
    // With this policy a redirect waits until redirectAllowed() is emitted, which onRedirected()
    // does for https targets alone.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // A compressed body would make the byte count meaningless.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!m_connection.authorities.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(m_connection.authorities);
        request.setSslConfiguration(ssl);
    }

    m_reply = m_network->get(request);
    // Keep little in memory when the disk is slower than the network.
    m_reply->setReadBufferSize(4 << 20);
    connect(m_reply, &QNetworkReply::redirected, this, &ModelDownload::onRedirected);
    connect(m_reply, &QNetworkReply::readyRead, this, &ModelDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownload::onFinished);
    m_stallTimer.start(m_connection.stallTimeout);
    m_wholeTimer.start(m_connection.wholeTimeout);
}

void ModelDownload::cancel()
{
    m_cancelled = true;
    // Before start() there is no reply, so the flag alone makes start() end as cancelled. After
    // the end nothing is left to abort.
    if (m_reply && !m_done)
        m_reply->abort();
}

void ModelDownload::onRedirected(const QUrl &url)
{
    if (!m_reply)
        return;
    if (isHttps(url)) {
        emit m_reply->redirectAllowed();
        return;
    }
    m_failure = SearchFailure::of(LocalSearchError::download);
    m_reply->abort();
}

bool ModelDownload::writeAvailable()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status)) {
        m_reply->readAll(); // the body of a hop, not of the file
        return true;
    }
    // Only a whole answer over https is written; a 206 would splice a part into a fresh file.
    if (status != 200 || !isHttps(m_reply->url())) {
        m_failure = SearchFailure::of(LocalSearchError::download);
        return false;
    }
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return true;
    // Checked before writing, so the excess does not reach the file: with 1,000 bytes expected and
    // 900 written, a chunk of 200 is refused whole.
    if (m_written + data.size() > m_expected) {
        m_failure = SearchFailure::of(LocalSearchError::integrity);
        return false;
    }
    // Straight to the descriptor: a short write on a full disk must end in the system's own error,
    // which QFile does not keep for a partly written buffer.
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(m_file.handle(), next, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so it is reported as a full disk; retrying it could
        // loop forever.
        if (written <= 0) {
            m_failure = SearchFailure::system(QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC)));
            return false;
        }
        next += written;
        left -= written;
    }
    m_written += data.size();
    // Restarted after data was written, so the timeout measures the gap between chunks and not the
    // whole transfer.
    m_stallTimer.start(m_connection.stallTimeout);
    // Emitted after the counters are up to date, because a receiver may call cancel(), which can
    // run finish() and clear m_reply before this returns.
    emit progressed(m_written);
    return true;
}

void ModelDownload::onReadyRead()
{
    if (m_done || !m_reply || m_failure || m_cancelled)
        return;
    if (!writeAvailable())
        m_reply->abort();
}

void ModelDownload::onFinished()
{
    if (m_done || !m_reply)
        return;
    // The order matters: abort() leaves its own error on the reply, which would hide a
    // cancellation or a stored reason if it were checked first.
    if (m_cancelled)
        return finish(SearchFailure::cancelled());
    if (m_failure)
        return finish(m_failure);
    if (m_reply->error() != QNetworkReply::NoError)
        return finish(SearchFailure::system(m_reply->errorString()));
    // Takes the bytes that are still buffered in the reply; the size check below needs the full
    // count.
    if (!writeAvailable())
        return finish(m_failure);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // writeAvailable() also returns true for a redirect status, having written nothing, so an
    // answer that ended on a redirect is turned away here.
    if (status != 200 || !isHttps(m_reply->url()))
        return finish(SearchFailure::of(LocalSearchError::download));
    // A longer body was already stopped while writing, so this catches one that ended early.
    if (m_written != m_expected)
        return finish(SearchFailure::of(LocalSearchError::integrity));
    // The file is renamed into place later; it must be on the disk before that.
    if (::fsync(m_file.handle()) != 0)
        return finish(SearchFailure::system(QString::fromLocal8Bit(std::strerror(errno))));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return finish(SearchFailure::system(m_file.errorString()));
    finish(std::nullopt);
}

void ModelDownload::finish(const std::optional<SearchFailure> &failure)
{
    if (m_done)
        return;
    // Set before the cleanup and the signal, so a nested call returns at the check above and
    // finished() is emitted once.
    m_done = true;
    m_stallTimer.stop();
    m_wholeTimer.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // Cancellation wins over another failure and even over success, as when a receiver of
    // progressed() cancels during the last write.
    std::optional<SearchFailure> result = m_cancelled ? std::optional(SearchFailure::cancelled()) : failure;
    if (result && m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    } else if (result && !m_file.fileName().isEmpty() && m_file.exists() && m_written > 0) {
        m_file.remove();
    }
    emit finished(result);
}
