#include "Framewright/Library/LibraryTextStore.h"

#include "Framewright/Library/LibraryStoreQueue.h"
#include "Framewright/Library/LibraryTextReading.h"

#include "FramewrightCore/Concurrency/WhenReady.h"
#include "Platform/Media/MediaReader.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

LibraryTextStore::LibraryTextStore(LibraryStoreQueue &queue, LibraryTextRecognizing *recognizer,
    std::function<bool(const QUuid &id)> hasPendingEdit, QObject *parent)
    : QObject(parent), m_queue(queue), m_recognizer(recognizer), m_hasPendingEdit(std::move(hasPendingEdit))
{ }

bool LibraryTextStore::hasPendingEdit(const QUuid &id) const
{
    return m_hasPendingEdit && m_hasPendingEdit(id);
}

QFuture<QString> LibraryTextStore::recognize(const QImage &image)
{
    if (!m_recognizer)
        return QtFuture::makeReadyFuture(QString());
    return m_recognizer->recognizeText(image);
}

void LibraryTextStore::storeOCRText(const QString &text, const LibraryItem &item, std::function<void()> done)
{
    // An edited picture is about to replace the one the text was read from.
    if (hasPendingEdit(item.id)) {
        if (done)
            done();
        return;
    }
    LibraryHistoryStore *store = &m_queue.store();
    const QFuture<bool> storing = m_queue.run([store, text, item] {
        const LibraryResult<bool> stored = store->updateOCRText(text, item.id, item.fileName);
        return stored && stored.value();
    });
    whenReady(storing, this, [this, done, id = item.id](bool written) {
        if (written) {
            for (Claim &claim : m_claims) {
                if (claim.id == id)
                    claim.written = true;
            }
            Q_EMIT changed();
        }
        if (done)
            done();
    });
}

QFuture<std::optional<QString>> LibraryTextStore::recognizeText(const LibraryItem &item)
{
    const std::optional<LibraryItem> stored = m_queue.knownRecord(item.id);
    const QString path = stored ? m_queue.known().filePath(*stored) : QString();
    if (item.kind != LibraryMediaKind::image || path.isEmpty() || !m_recognizer)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    QPointer<LibraryTextStore> self(this);
    // A large picture takes a while to decode: only the answer comes back to this thread. The text
    // belongs to the file it was read from.
    return QtConcurrent::run([path] { return MediaReader::readImage(path); })
        .then(this,
            [self, read = *stored](const QImage &picture) {
                if (!self || picture.isNull())
                    return QtFuture::makeReadyFuture(std::optional<QString>());
                return self->recognize(picture).then(self.data(), [self, read](const QString &text) {
                    if (self)
                        self->storeOCRText(text, read);
                    return std::optional<QString>(text);
                });
            })
        .unwrap()
        .onFailed([] { return std::optional<QString>(); });
}

void LibraryTextStore::storeOCRTexts(QHash<QUuid, LibraryOCRUpdate> texts)
{
    for (auto it = texts.begin(); it != texts.end();) {
        if (hasPendingEdit(it.key()))
            it = texts.erase(it);
        else
            ++it;
    }
    if (texts.isEmpty())
        return;
    // The records answer the texts from now on, so that the background reader's next pass does not
    // read these pictures again while the batch waits for the writer.
    const quint64 ticket = m_queue.store().expectOCRTexts(texts);
    LibraryHistoryStore *store = &m_queue.store();
    const QFuture<bool> stored = m_queue.run([store, texts, ticket] {
        LibraryStoreQueue::pauseForTesting("texts");
        const LibraryResult<int> changed = store->updateOCRTexts(texts, ticket);
        return changed && changed.value() > 0;
    });
    whenReady(stored, this, [this](bool written) {
        if (written)
            Q_EMIT changed();
    });
}

std::shared_ptr<TextReadingClaim> LibraryTextStore::claimTextReading()
{
    const quint64 claim = ++m_lastClaim;
    m_claims.insert(claim, {});
    QPointer<LibraryTextStore> self(this);
    // The last holder may let go on a worker (a recognition's continuation ends there): the claim
    // changes on this thread.
    const auto onThisThread = [self](std::function<void(LibraryTextStore &)> change) {
        if (QObject *context = self.data()) {
            QMetaObject::invokeMethod(context, [self, change = std::move(change)] {
                if (self)
                    change(*self);
            });
        }
    };
    return std::make_shared<TextReadingClaim>(
        [onThisThread, claim](const QUuid &id) {
            onThisThread([claim, id](LibraryTextStore &store) {
                if (auto held = store.m_claims.find(claim); held != store.m_claims.end())
                    held->id = id;
            });
        },
        [onThisThread, claim] { onThisThread([claim](LibraryTextStore &store) { store.endClaim(claim); }); });
}

bool LibraryTextStore::textReadingClaimed(const LibraryItem &item) const
{
    for (const Claim &claim : m_claims) {
        if (claim.id ? *claim.id == item.id : item.source == LibraryCaptureSource::text)
            return true;
    }
    return false;
}

void LibraryTextStore::endClaim(quint64 claim)
{
    const std::optional<Claim> ended = m_claims.contains(claim) ? std::optional(m_claims.take(claim)) : std::nullopt;
    if (ended && ended->id && !ended->written)
        Q_EMIT claimGivenBack();
}

void LibraryTextStore::showRecognizedText(const QString &text)
{
    Q_EMIT recognizedTextWanted(text);
}
