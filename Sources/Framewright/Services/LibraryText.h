#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// A text capture reads its own picture: while its claim lives, the background reader leaves the
// capture's record alone. A claim that ends without the text stored hands the record back to the reader.
class TextReadingClaim
{
public:
    TextReadingClaim(std::function<void(const QUuid &id)> bind, std::function<void()> release)
        : m_bind(std::move(bind)), m_release(std::move(release))
    { }
    ~TextReadingClaim()
    {
        if (m_release)
            m_release();
    }
    TextReadingClaim(const TextReadingClaim &) = delete;
    TextReadingClaim &operator=(const TextReadingClaim &) = delete;

    // The record the capture was stored as.
    void bind(const QUuid &id)
    {
        if (m_bind)
            m_bind(id);
    }

private:
    std::function<void(const QUuid &id)> m_bind;
    std::function<void()> m_release;
};

// The recognised text of captures: reading it, storing it with the record, and showing it.
class LibraryText
{
public:
    // The whole text of a picture, read away from this thread.
    virtual QFuture<QString> recognize(const QImage &image) = 0;
    // Reads and stores the text of a stored screenshot away from this thread; the future finishes on
    // this thread, with nothing when it could not be read.
    virtual QFuture<std::optional<QString>> recognizeText(const LibraryItem &item) = 0;
    virtual void storeOCRText(const QString &text, const LibraryItem &item, std::function<void()> done = {}) = 0;
    // Stores the texts whose items still have the file they were read from and no pending edit.
    virtual void storeOCRTexts(QHash<QUuid, LibraryOCRUpdate> texts) = 0;
    virtual void showRecognizedText(const QString &text) = 0;
    // A text capture about to be stored reads its text itself: claimed before the store, since the
    // background reader may look at the library as soon as the record is written, and bound to the
    // record once the store answers. The claim may end on any thread.
    virtual std::shared_ptr<TextReadingClaim> claimTextReading() = 0;
    // Whether a claim holds the item: bound to it, or not yet bound while the item is a text capture.
    virtual bool textReadingClaimed(const LibraryItem &item) const = 0;

protected:
    ~LibraryText() = default;
};
