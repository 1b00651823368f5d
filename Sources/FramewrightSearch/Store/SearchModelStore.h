#pragma once

#include "FramewrightSearch/Download/ProgressGate.h"
#include "FramewrightSearch/Errors/SearchFailure.h"
#include "FramewrightSearch/Store/ModelStoreSetup.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>

class ModelDownload;
class QNetworkAccessManager;

// Owns the two files of the local vision-language model: whether a complete, verified copy of the
// current revision is installed, downloading and verifying them (about 1.55 GB, once) with progress,
// and removing them. Lives on the GUI thread; the program keeps one.
class SearchModelStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY changed)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(bool isVerifying READ isVerifying NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
public:
    enum class DownloadStart {
        started, // downloadEnded() follows
        alreadyInstalled, // nothing to do
        busy, // a download runs already; it goes on undisturbed
    };

    explicit SearchModelStore(const ModelStoreSetup &setup, QObject *parent = nullptr);
    ~SearchModelStore() override;

    bool isInstalled() const { return m_installed; }
    bool isDownloading() const { return m_downloading; }
    bool isVerifying() const { return m_verifying; }
    double progress() const { return m_progress; } // 0…1 over all files; kept after a failure
    std::optional<QDateTime> downloadStarted() const { return m_started; }
    QString directory() const { return m_directory; } // the current revision's folder

    DownloadStart download();
    // Stops a running download, which then ends cancelled; has no lasting effect otherwise.
    void cancel();
    // Deletes the installed revision; `busy` while a download runs, the file system's error if it fails.
    std::optional<SearchFailure> remove();

    qint64 downloadedBytes() const;
    std::optional<double> secondsRemaining(const QDateTime &now) const;
    // "512.0 MB of 1.55 GB · About 3 minutes left"
    QString progressDescription(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    static QString timeLeft(double seconds);

    // Whether a folder holds the marker of `revision` and every file at its exact size (not hashed).
    static bool hasInstallation(const QString &folder, const ModelStoreSetup &setup);

signals:
    void changed();
    // The end of a started download: nothing on success, else why (a cancel among them).
    void downloadEnded(const std::optional<SearchFailure> &failure);

private:
    void nextFile();
    void onTransferEnded(const std::optional<SearchFailure> &failure);
    void onVerified();
    void install();
    void end(const std::optional<SearchFailure> &failure);
    void onProgress(qint64 written);
    void setVerifying(bool verifying);
    void removeLeftoverStaging();

    ModelStoreSetup m_setup;
    QString m_directory;
    QString m_staging;
    QNetworkAccessManager *m_network;
    bool m_installed = false;
    bool m_downloading = false;
    bool m_verifying = false;
    double m_progress = 0.0;
    std::optional<QDateTime> m_started;
    QPointer<ModelDownload> m_transfer;
    bool m_cancelled = false;
    std::shared_ptr<std::atomic_bool> m_stopCheck;
    QFutureWatcher<std::optional<SearchFailure>> m_check;
    ProgressGate m_gate { 0.2 };
    QElapsedTimer m_clock;
    int m_fileIndex = 0;
    qint64 m_completedBytes = 0;
};
