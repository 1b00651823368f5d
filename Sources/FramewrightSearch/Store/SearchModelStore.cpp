/*
 * Downloads the model files one at a time into a staging folder, verifies each, and renames the
 * folder into place once all have passed. Control runs from download() through nextFile(),
 * onTransferEnded() and onVerified(), and back to nextFile() until no file is left, when install()
 * takes over. A started download reports its end through end(), which drops the staging folder,
 * clears the running state and signals. Transfers and state changes are driven by signals on this
 * object's thread; only the hashing runs on a pool thread, which shares nothing with the store but
 * a stop flag.
 */
#include "FramewrightSearch/Store/SearchModelStore.h"

#include "FramewrightCore/Storage/AtomicFile.h"
#include "FramewrightSearch/Download/DownloadProgressText.h"
#include "FramewrightSearch/Download/ModelDownload.h"
#include "FramewrightSearch/Download/ModelIntegrity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// install() writes this file last, after each file has passed its check, so its presence stands
// for a verified copy.
const QString markerName = QStringLiteral("verified-revision");
// removeLeftoverStaging() finds abandoned folders by this prefix, so new staging folders must be
// named with it.
const QString stagingPrefix = QStringLiteral("download-");

// Reads errno, so call it directly after the failed call, before another one can overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SearchModelStore::SearchModelStore(const ModelStoreSetup &setup, QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_directory(QDir(setup.root).filePath(setup.directoryName))
    , m_network(new QNetworkAccessManager(this))
{
    // Nothing the model hub sends may stay behind: no cookies, no cache, no remembered security policy.
    m_network->setCookieJar(new QNetworkCookieJar(m_network));
    m_network->setStrictTransportSecurityEnabled(false);
    m_installed = hasInstallation(m_directory, m_setup);
    m_clock.start();
    connect(&m_check, &QFutureWatcher<std::optional<SearchFailure>>::finished, this, &SearchModelStore::onVerified);
}

SearchModelStore::~SearchModelStore()
{
    // Raise the flag before waiting below, so the check is asked to give up early rather than hash
    // the whole file.
    if (m_stopCheck)
        m_stopCheck->store(true);
    // Without this, a finished check could still call onVerified() on an object that is being
    // destroyed. The wait comes before the staging folder goes, because the worker reads a file in
    // it.
    m_check.disconnect(this);
    m_check.waitForFinished();
    if (m_transfer)
        m_transfer->disconnect(this);
    if (!m_staging.isEmpty())
        QDir(m_staging).removeRecursively();
}

bool SearchModelStore::hasInstallation(const QString &folder, const ModelStoreSetup &setup)
{
    QFile marker(QDir(folder).filePath(markerName));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    // The comparison is exact: a marker from another revision, or one with a trailing newline,
    // counts as not installed.
    if (QString::fromUtf8(marker.readAll()) != setup.revision)
        return false;
    // Sizes are enough here because the hashes were checked before the marker was written. A file
    // that has gone missing or been cut short since then still shows.
    for (const SearchModelFile &file : setup.files) {
        const QFileInfo info(QDir(folder).filePath(file.name));
        if (!info.isFile() || info.size() != file.bytes)
            return false;
    }
    return true;
}

SearchModelStore::DownloadStart SearchModelStore::download()
{
    if (m_downloading)
        return DownloadStart::busy;
    if (m_installed)
        return DownloadStart::alreadyInstalled;

    // Set at once, not in the queued step, so a second download() before that step runs gets
    // `busy`. A cancel() in the same gap is noticed by nextFile().
    m_downloading = true;
    m_cancelled = false;
    m_progress = 0.0;
    m_started = QDateTime::currentDateTimeUtc();
    m_fileIndex = 0;
    m_completedBytes = 0;
    emit changed();

    // The end always comes through the event loop, so a caller connects before it can arrive.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!QDir().mkpath(m_setup.root))
                return end(SearchFailure::system(QStringLiteral("Could not create %1.").arg(m_setup.root)));
            // Runs before the new folder is made, since the pattern would match that one too.
            removeLeftoverStaging();
            const QString staging
                = QDir(m_setup.root)
                      .filePath(stagingPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
            // mkdir rather than mkpath: a folder already there is not ours to fill.
            if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0)
                return end(SearchFailure::system(systemError()));
            // Recorded only after mkdir succeeded, so end() never deletes a folder this run did
            // not create.
            m_staging = staging;
            nextFile();
        },
        Qt::QueuedConnection);
    return DownloadStart::started;
}

void SearchModelStore::removeLeftoverStaging()
{
    // A run that crashed mid-download left its staging folder; nothing resumes from it, and it can
    // hold more than a gigabyte.
    const QDir base(m_setup.root);
    const QStringList leftovers
        = base.entryList({ stagingPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : leftovers)
        QDir(base.filePath(name)).removeRecursively();
}

void SearchModelStore::nextFile()
{
    // Tested before the index, so a cancel wins over installing. With two files the index goes 0,
    // 1, and at 2 install() runs.
    if (m_cancelled)
        return end(SearchFailure::cancelled());
    if (m_fileIndex >= m_setup.files.size())
        return install();
    const SearchModelFile &file = m_setup.files.at(m_fileIndex);
    auto *transfer = new ModelDownload(m_network, m_setup.connection, this);
    m_transfer = transfer;
    // Connected before start(), so no signal can be missed.
    connect(transfer, &ModelDownload::progressed, this, &SearchModelStore::onProgress);
    connect(transfer, &ModelDownload::finished, this, &SearchModelStore::onTransferEnded);
    transfer->start(m_setup.url(file), QDir(m_staging).filePath(file.name), file.bytes);
}

void SearchModelStore::onProgress(qint64 written)
{
    // Reports that come after a cancel or after the end must not move the progress again.
    if (!m_downloading || m_cancelled || m_fileIndex >= m_setup.files.size())
        return;
    const SearchModelFile &file = m_setup.files.at(m_fileIndex);
    if (!m_gate.admit(double(m_clock.nsecsElapsed()) / 1e9, written >= file.bytes))
        return;
    const qint64 total = m_setup.totalBytes();
    // Files of 1000 and 500 bytes, the first complete and 250 bytes of the second written, give
    // 1250 / 1500 = 0.83. The cap holds if more bytes arrive than expected, and an empty total
    // counts as complete instead of dividing by zero.
    m_progress = total > 0 ? std::min(double(m_completedBytes + written) / double(total), 1.0) : 1.0;
    emit changed();
}

void SearchModelStore::onTransferEnded(const std::optional<SearchFailure> &failure)
{
    // The transfer is still emitting the signal that led here, so it may only be deleted later.
    if (m_transfer)
        m_transfer->deleteLater();
    m_transfer = nullptr;
    if (failure)
        return end(failure);
    if (m_cancelled)
        return end(SearchFailure::cancelled());

    const SearchModelFile file = m_setup.files.at(m_fileIndex);
    setVerifying(true);
    // Each check gets a flag of its own. The worker holds a share of it, so the flag outlives the
    // reset in onVerified(), and path and file are captured by value so the worker touches no
    // member.
    m_stopCheck = std::make_shared<std::atomic_bool>(false);
    auto stop = m_stopCheck;
    const QString path = QDir(m_staging).filePath(file.name);
    m_check.setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
        [path, file, stop] { return ModelIntegrity::verify(path, file.bytes, file.sha256, stop.get()); }));
}

void SearchModelStore::onVerified()
{
    const std::optional<SearchFailure> failure = m_check.result();
    m_stopCheck.reset();
    setVerifying(false);
    if (failure)
        return end(failure);
    // A cancel can come too late to stop the check; a file that passed must still not lead to
    // another download.
    if (m_cancelled)
        return end(SearchFailure::cancelled());
    // Counted only once verified, so the next file's progress starts from the sum of the finished
    // ones.
    m_completedBytes += m_setup.files.at(m_fileIndex).bytes;
    ++m_fileIndex;
    nextFile();
}

void SearchModelStore::install()
{
    // Written inside staging, so the marker and the files appear together with the rename.
    const AtomicFile::Result marker
        = AtomicFile::write(QDir(m_staging).filePath(markerName), m_setup.revision.toUtf8());
    if (!marker.ok)
        return end(SearchFailure::system(marker.error));
    // rename() cannot replace a folder that has content, so whatever lies at the target goes
    // first.
    if (QFileInfo::exists(m_directory) && !QDir(m_directory).removeRecursively())
        return end(SearchFailure::system(QStringLiteral("Could not remove %1.").arg(m_directory)));
    if (std::rename(QFile::encodeName(m_staging).constData(), QFile::encodeName(m_directory).constData()) != 0)
        return end(SearchFailure::system(systemError()));
    AtomicFile::syncFolder(m_setup.root);
    // The folder now has its final name, so end() has no staging left to remove.
    m_staging.clear();
    m_progress = 1.0;
    m_installed = true;
    end(std::nullopt);
}

void SearchModelStore::end(const std::optional<SearchFailure> &failure)
{
    if (!m_staging.isEmpty())
        QDir(m_staging).removeRecursively();
    m_staging.clear();
    if (m_transfer) {
        m_transfer->disconnect(this);
        m_transfer->deleteLater();
    }
    m_transfer = nullptr;
    // The state is cleared before the signals go out, so a slot on downloadEnded() finds the store
    // idle and can call download() again.
    m_downloading = false;
    m_verifying = false;
    m_started.reset();
    emit changed();
    emit downloadEnded(failure);
}

void SearchModelStore::setVerifying(bool verifying)
{
    if (m_verifying == verifying)
        return;
    m_verifying = verifying;
    emit changed();
}

void SearchModelStore::cancel()
{
    // Only asks for the stop: the end arrives later through the transfer or the check. The flag
    // also covers the moments when neither is running.
    m_cancelled = true;
    if (m_transfer)
        m_transfer->cancel();
    if (m_stopCheck)
        m_stopCheck->store(true);
}

std::optional<SearchFailure> SearchModelStore::remove()
{
    if (m_downloading)
        return SearchFailure::of(LocalSearchError::busy);
    // Does not depend on m_installed, so an incomplete folder is deleted as well, and a missing
    // one counts as success.
    if (QFileInfo::exists(m_directory) && !QDir(m_directory).removeRecursively())
        return SearchFailure::system(QStringLiteral("Could not remove %1.").arg(m_directory));
    if (m_installed) {
        m_installed = false;
        emit changed();
    }
    return std::nullopt;
}

qint64 SearchModelStore::downloadedBytes() const
{
    return qint64(m_progress * double(m_setup.totalBytes()));
}

std::optional<double> SearchModelStore::secondsRemaining(const QDateTime &now) const
{
    // Too little progress, or under about three seconds of it below, would make the estimate jump
    // about.
    if (!m_started || m_progress <= 0.01 || m_progress >= 1.0)
        return std::nullopt;
    const double elapsed = double(m_started->msecsTo(now)) / 1000.0;
    if (elapsed <= 3.0)
        return std::nullopt;
    // Assumes the average speed so far: 30 s for 0.25 gives 30 / 0.25 * 0.75 = 90 s.
    return elapsed / m_progress * (1.0 - m_progress);
}

QString SearchModelStore::progressDescription(const QDateTime &now) const
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    const QString total = DownloadProgressText::amount(m_setup.totalBytes(), false);
    const qint64 done = downloadedBytes();
    QString line = done < 1 ? QStringLiteral("Starting") + dot + total
                            : DownloadProgressText::amount(done) + QStringLiteral(" of ") + total;
    if (const std::optional<double> seconds = secondsRemaining(now))
        line += dot + timeLeft(*seconds);
    return line;
}

QString SearchModelStore::timeLeft(double seconds)
{
    if (seconds < 50.0)
        return QStringLiteral("Less than a minute left");
    // Rounds to the nearest minute: 89 s gives 1 and 90 s gives 2. From 3570 s on it rounds to 60,
    // which falls through to the hours as "About an hour left".
    const long long minutes = std::llround(seconds / 60.0);
    if (minutes == 1)
        return QStringLiteral("About a minute left");
    if (minutes <= 59)
        return QStringLiteral("About %1 minutes left").arg(minutes);
    const long long hours = std::llround(seconds / 3600.0);
    if (hours == 1)
        return QStringLiteral("About an hour left");
    return QStringLiteral("About %1 hours left").arg(hours);
}
