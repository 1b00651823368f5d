/*
 * Answers requests for thumbnails and media facts from memory where it can, and otherwise runs the
 * decoder on a thread pool. An image request passes from image() through acquireSlot() to
 * proceed(), which starts or joins a decode; the worker posts its result back to decoded(), which
 * caches it, answers the listeners and hands on the slots. Facts take a shorter path through
 * info() and infoRead(), without slots. The caches, pending tables and slot count have no lock
 * because they are touched on the service's own thread, and workers reach them by queued calls.
 */
#include "Framewright/Media/Thumbnails.h"

#include "Platform/Media/MediaDecoder.h"

#include <QMetaObject>

namespace {

template<typename T> void answer(const std::shared_ptr<QPromise<T>> &promise, const T &value)
{
    // A cancelled promise gets no result but is still finished, so whoever watches its future sees
    // it end.
    if (!promise->isCanceled())
        promise->addResult(value);
    promise->finish();
}

template<typename T> QFuture<T> ready(const T &value)
{
    // The promise must be finished before it leaves scope: destroying an unfinished one cancels
    // its future.
    QPromise<T> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    return promise.future();
}

// Pictures the user waits for come before facts.
constexpr int decodePriority = 1;
constexpr int readPriority = 0;

} // namespace

Thumbnails::Thumbnails(std::shared_ptr<MediaDecoder> decoder, QObject *parent)
    : QObject(parent), m_decoder(std::move(decoder)), m_images(cacheLimit)
{
    // Four decodes and room for fact reads beside them.
    m_pool.setMaxThreadCount(decodeSlots + 2);
}

Thumbnails::~Thumbnails()
{
    // Workers use m_failures and `this`, so members may not be destroyed while one is running.
    m_pool.waitForDone();
}

QString Thumbnails::key(const QString &path, int pixels)
{
    return path + QLatin1Char('#') + QString::number(pixels);
}

QFuture<QImage> Thumbnails::image(const QString &path, LibraryMediaKind kind, int pixels)
{
    const QString k = key(path, pixels);
    if (const QImage *cached = m_images.object(k))
        return ready(*cached);
    // Failures are kept by path without the size, so one failed size answers null for the others
    // too. The cache is asked first, so a picture already held is still given.
    if (m_failures.failedBefore(path))
        return ready(QImage());
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> future = promise->future();
    // Joining here takes no slot, because the decode under way already holds one. Requests still
    // waiting for a slot are not in this table; proceed() merges those later.
    if (auto pending = m_pendingImages.find(k); pending != m_pendingImages.end()) {
        pending->listeners.append(promise);
        return future;
    }
    acquireSlot(Request { k, path, kind, pixels, promise });
    return future;
}

void Thumbnails::acquireSlot(Request request)
{
    if (m_decoding < decodeSlots) {
        ++m_decoding;
        proceed(request);
    } else {
        m_waiting.append(std::move(request));
    }
}

void Thumbnails::releaseSlot()
{
    if (!m_waiting.isEmpty()) {
        // The slot passes straight to the newest waiter.
        const Request next = m_waiting.takeLast();
        proceed(next);
    } else {
        --m_decoding;
    }
}

void Thumbnails::proceed(const Request &request)
{
    // Things may have changed while the request waited, so cancellation, the cache and running
    // decodes are checked again. Each early answer must give the slot back, or it would be lost
    // for good.
    if (request.promise->isCanceled()) {
        request.promise->finish();
        releaseSlot();
        return;
    }
    if (const QImage *cached = m_images.object(request.key)) {
        answer(request.promise, *cached);
        releaseSlot();
        return;
    }
    if (auto pending = m_pendingImages.find(request.key); pending != m_pendingImages.end()) {
        pending->listeners.append(request.promise);
        // The joining request keeps its slot until the shared decode ends. If two waiters for one
        // key both get slots, the first starts the decode, the second raises slotsHeld to 2, and
        // decoded() releases both.
        ++pending->slotsHeld;
        return;
    }
    m_pendingImages.insert(request.key, PendingImage { { request.promise }, 1 });
    // The destructor waits for the pool, so `this` outlives every worker; an answer posted to a
    // service being destroyed is dropped with its event.
    m_pool.start(
        [this, decoder = m_decoder, request] {
            // The file's state before the read: a change while it is read makes the next request try.
            const RegularFile::Stamp before = RegularFile::stamp(request.path);
            const QImage image = decoder->thumbnail(request.path, request.kind, request.pixels);
            if (image.isNull())
                m_failures.remember(request.path, before);
            else
                m_failures.forget(request.path);
            QMetaObject::invokeMethod(
                this, [this, key = request.key, image] { decoded(key, image); }, Qt::QueuedConnection);
        },
        decodePriority);
}

void Thumbnails::decoded(const QString &key, const QImage &image)
{
    // The entry is taken out first, so a request made while listeners are being answered does not
    // join a finished decode.
    const PendingImage pending = m_pendingImages.take(key);
    // The cache owns the copy and charges it by bytes: 2048 by 1152 at 4 bytes a pixel costs
    // 9,437,184, so 14 such pictures fit the limit. It is stored before the slots are released, so
    // a waiter for the same key finds it.
    if (!image.isNull())
        m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.bytesPerLine() * image.height()));
    for (const ImagePromise &listener : pending.listeners)
        answer(listener, image);
    for (int i = 0; i < pending.slotsHeld; ++i)
        releaseSlot();
}

QImage Thumbnails::cachedImage(const QString &path, int pixels) const
{
    const QImage *cached = m_images.object(key(path, pixels));
    return cached ? *cached : QImage();
}

QImage Thumbnails::cachedImage(const QString &path) const
{
    // Sixteen sizes are tried, in steps of 128. A picture cached at another size, such as 300, is
    // not found here.
    for (int pixels = 2048; pixels >= 128; pixels -= 128) {
        if (const QImage *cached = m_images.object(key(path, pixels)))
            return *cached;
    }
    return {};
}

QFuture<LibraryMediaInfo> Thumbnails::info(const QString &path, LibraryMediaKind kind)
{
    if (auto known = m_infos.constFind(path); known != m_infos.constEnd())
        return ready(*known);
    auto promise = std::make_shared<QPromise<LibraryMediaInfo>>();
    promise->start();
    QFuture<LibraryMediaInfo> future = promise->future();
    auto pending = m_pendingInfos.find(path);
    if (pending != m_pendingInfos.end()) {
        pending->append(promise);
        return future;
    }
    m_pendingInfos.insert(path, { promise });
    m_pool.start(
        [this, decoder = m_decoder, path, kind] {
            const LibraryMediaInfo read = decoder->info(path, kind);
            QMetaObject::invokeMethod(
                this, [this, path, read] { infoRead(path, read); }, Qt::QueuedConnection);
        },
        readPriority);
    return future;
}

void Thumbnails::infoRead(const QString &path, const LibraryMediaInfo &read)
{
    const QList<InfoPromise> listeners = m_pendingInfos.take(path);
    // The facts are stored before the listeners are answered, so that the merged facts written by
    // a continuation in info() replace these and not the reverse.
    m_infos.insert(path, read);
    for (const InfoPromise &listener : listeners)
        answer(listener, read);
}

QFuture<LibraryMediaInfo> Thumbnails::info(const LibraryItem &item, const QString &path)
{
    if (auto known = m_infos.constFind(path); known != m_infos.constEnd())
        return ready(*known);
    return info(path, item.kind).then(this, [this, item, path](const LibraryMediaInfo &base) {
        LibraryMediaInfo merged = base;
        // The record's size counts only when both sides are present and at least 1; larger values
        // are capped, so 5,000,000,000 becomes 2,147,483,647.
        if (item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1)
            merged.pixelSize = QSize(
                int(std::min<qint64>(*item.pixelWidth, INT_MAX)), int(std::min<qint64>(*item.pixelHeight, INT_MAX)));
        if (item.duration)
            merged.duration = item.duration;
        m_infos.insert(path, merged);
        return merged;
    });
}

std::optional<LibraryMediaInfo> Thumbnails::cachedInfo(const QString &path) const
{
    if (auto known = m_infos.constFind(path); known != m_infos.constEnd())
        return *known;
    return std::nullopt;
}
