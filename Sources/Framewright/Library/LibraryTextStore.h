#pragma once

#include "Framewright/Services/LibraryText.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class LibraryStoreQueue;
class LibraryTextRecognizing;

// The recognised text of captures: read on workers, stored with the record on the library's writer, and
// shown. A text read from a picture that an edit is about to replace is dropped: the record's text
// belongs to the file it was read from.
class LibraryTextStore : public QObject, public LibraryText
{
    Q_OBJECT

public:
    // Without a recognizer every text reads empty. hasPendingEdit tells whether an edited picture of
    // the item waits to be written.
    LibraryTextStore(LibraryStoreQueue &queue, LibraryTextRecognizing *recognizer,
        std::function<bool(const QUuid &id)> hasPendingEdit, QObject *parent = nullptr);

    QFuture<QString> recognize(const QImage &image) override;
    // None when it is not an image, its file cannot be read or recognition fails.
    QFuture<std::optional<QString>> recognizeText(const LibraryItem &item) override;
    // The change is announced when it is written.
    void storeOCRText(const QString &text, const LibraryItem &item, std::function<void()> done = {}) override;
    void storeOCRTexts(QHash<QUuid, LibraryOCRUpdate> texts) override;
    void showRecognizedText(const QString &text) override;
    std::shared_ptr<TextReadingClaim> claimTextReading() override;
    bool textReadingClaimed(const LibraryItem &item) const override;

Q_SIGNALS:
    // A text was written into the index.
    void changed();
    // showRecognizedText: the program shows the text to the user.
    void recognizedTextWanted(const QString &text);
    // A claimed item's claim ended without its text written: the background reader may read it.
    void claimGivenBack();

private:
    bool hasPendingEdit(const QUuid &id) const;
    void endClaim(quint64 claim);

    LibraryStoreQueue &m_queue;
    LibraryTextRecognizing *m_recognizer;
    std::function<bool(const QUuid &id)> m_hasPendingEdit;
    struct Claim
    {
        std::optional<QUuid> id; // once the capture is stored
        bool written = false; // its text is in the record
    };
    QHash<quint64, Claim> m_claims;
    quint64 m_lastClaim = 0;
};
