#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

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

protected:
    ~LibraryText() = default;
};
