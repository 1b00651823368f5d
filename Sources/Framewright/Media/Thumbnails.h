#pragma once

#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryMediaInfo.h"
#include "FramewrightCore/Storage/ReadFailures.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <optional>

class MediaDecoder;

// The one service through which the program gets small pictures of capture files and the facts about
// them without blocking the interface. Decoded pictures live in a cache bounded by their bytes; the
// facts of every file asked about are kept for the run. Requests for the same picture or the same file
// share one piece of work, and at most four pictures decode at once: a request beyond that waits for a
// slot, and a freed slot goes to the newest waiter (the pictures just scrolled into view).
//
// Decoding and reading run on worker threads; everything else, answers included, on the thread that
// owns the service (the GUI thread). Cancelling a returned future withdraws that request only: a waiter
// cancelled before it gets its slot frees the slot at once, and shared work goes on for the others.
class Thumbnails : public QObject
{
    Q_OBJECT

public:
    static constexpr int decodeSlots = 4;
    static constexpr qsizetype cacheLimit = qsizetype(128) * 1024 * 1024;

    explicit Thumbnails(std::shared_ptr<MediaDecoder> decoder, QObject *parent = nullptr);
    ~Thumbnails() override;

    // The cache key: the path, "#", the pixel size.
    static QString key(const QString &path, int pixels);

    // A picture whose longer side is at most `pixels`; null when none can be made. A file that gave
    // none is not read again until it changes: the next requests answer null at once.
    QFuture<QImage> image(const QString &path, LibraryMediaKind kind, int pixels);
    // The cached picture of exactly that size, or null; never decodes.
    QImage cachedImage(const QString &path, int pixels) const;
    // The largest cached picture among 2048, 1920 … 128 pixels, or null; never decodes.
    QImage cachedImage(const QString &path) const;

    // The facts of a file, read once per run.
    QFuture<LibraryMediaInfo> info(const QString &path, LibraryMediaKind kind);
    // The facts of a stored capture: its file's, with the record's own pixel size and duration first.
    // Facts already kept for the file are answered as they are.
    QFuture<LibraryMediaInfo> info(const LibraryItem &item, const QString &path);
    std::optional<LibraryMediaInfo> cachedInfo(const QString &path) const;

    int slotsInUse() const { return m_decoding; }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    using ImagePromise = std::shared_ptr<QPromise<QImage>>;
    using InfoPromise = std::shared_ptr<QPromise<LibraryMediaInfo>>;

    struct Request
    {
        QString key;
        QString path;
        LibraryMediaKind kind;
        int pixels;
        ImagePromise promise;
    };
    struct PendingImage
    {
        QList<ImagePromise> listeners;
        int slotsHeld = 0; // requests that hold a slot until this decode answers
    };

    void acquireSlot(Request request);
    void releaseSlot();
    void proceed(const Request &request);
    void decoded(const QString &key, const QImage &image);
    void infoRead(const QString &path, const LibraryMediaInfo &info);

    std::shared_ptr<MediaDecoder> m_decoder;
    QThreadPool m_pool;
    QCache<QString, QImage> m_images;
    QHash<QString, PendingImage> m_pendingImages;
    QHash<QString, LibraryMediaInfo> m_infos;
    ReadFailures m_failures; // shared with the workers; the destructor waits for them
    QHash<QString, QList<InfoPromise>> m_pendingInfos;
    int m_decoding = 0;
    QList<Request> m_waiting;
};
