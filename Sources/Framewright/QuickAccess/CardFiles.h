#pragma once

#include "Framewright/QuickAccess/QuickAccessDrag.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Storage/ExportJob.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class LibraryCopying;
class LibraryExporting;
class LibraryRecords;
class QuickAccessCard;

// The files the quick-access cards' captures become: the ones a drag carries, the export folder's
// copies of Save All and of a card that closes by itself. The library makes them on its writer; the
// answers come on the GUI thread, where a card may have gone meanwhile.
class CardFiles
{
public:
    CardFiles(LibraryRecords &records, LibraryExporting &exporting, LibraryCopying &copying)
        : m_records(records), m_exporting(exporting), m_copying(copying)
    { }

    // The file a drag of the card carries: done gets an empty URL when there is none.
    void prepareDragFile(const QuickAccessCard *card, std::function<void(const QUrl &)> done);
    // A drag of the cards, a card whose file cannot be made left out of the files as its picture is
    // not; `dropped` gets the cards when a receiver took the drop.
    void prepareGroupDrag(const QList<QuickAccessCard *> &cards,
        std::function<void(const QList<QPointer<QuickAccessCard>> &)> dropped,
        std::function<void(const std::optional<QuickAccessGroupDrag> &)> done);

    // How Save All ended: the folder, the failures worded for the alert, and the cards whose capture
    // reached the folder (null where the card has gone meanwhile).
    struct Saved
    {
        QString folder;
        QStringList failures;
        QList<QPointer<QuickAccessCard>> written;
    };
    // Every card's capture into the export folder, one after the other; done runs unless `context`
    // has gone.
    void saveAll(const QList<QuickAccessCard *> &cards, QObject *context, std::function<void(const Saved &)> done);
    // The failures of a batch as the alert words them, in order.
    static QStringList failureTexts(const ExportResults &results);

    // The card's capture into the export folder, without a word unless it fails.
    void saveQuietly(const QuickAccessCard *card);
    // The stored file of a recording, as the library holds it now.
    QString recordingPath(const LibraryItem &item) const;

private:
    LibraryRecords &m_records;
    LibraryExporting &m_exporting;
    LibraryCopying &m_copying;
};
