/*
 * Turns quick-access cards into files through the library's services: named files for drags, and
 * exports for Save All and for quiet saves. Each request gathers what it needs from the cards
 * first and then hands plain jobs or items over, so the answer touches cards only through
 * QPointer. The drag and Save All methods report through a callback, while saveQuietly takes no
 * answer.
 */
#include "Framewright/QuickAccess/CardFiles.h"

#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/Services/LibraryCopying.h"
#include "Framewright/Services/LibraryExporting.h"
#include "Framewright/Services/LibraryRecords.h"

#include <QFileInfo>

// Without a card or a library item, done runs before this method returns, so a caller must be
// ready for its answer at once.
void CardFiles::prepareDragFile(const QuickAccessCard *card, std::function<void(const QUrl &)> done)
{
    if (!card || !card->item()) {
        done(QUrl());
        return;
    }
    m_copying.namedFilesForTransfer({ *card->item() }, [done = std::move(done)](const auto &files) {
        const bool made = !files.isEmpty() && files.constFirst().ok();
        done(made ? QUrl::fromLocalFile(files.constFirst().value()) : QUrl());
    });
}

void CardFiles::prepareGroupDrag(const QList<QuickAccessCard *> &cards,
    std::function<void(const QList<QPointer<QuickAccessCard>> &)> dropped,
    std::function<void(const std::optional<QuickAccessGroupDrag> &)> done)
{
    QuickAccessGroupDrag drag;
    QList<QPointer<QuickAccessCard>> kept;
    QList<LibraryItem> items;
    for (QuickAccessCard *card : cards) {
        if (card->item())
            items.append(*card->item());
        // Every card adds an image and an owner, but only a card with an item adds to items. Three
        // cards with one lacking an item give three images and at most two files, so files and
        // images can't be matched by index.
        drag.images.append(card->image());
        kept.append(card);
    }
    // Set before the next lambda copies drag, or the copy given to done would lack it.
    drag.dropped = [dropped = std::move(dropped), kept] { dropped(kept); };
    // A card whose file cannot be made is left out of the files, as its picture is not.
    m_copying.namedFilesForTransfer(items, [drag, done = std::move(done)](const auto &files) mutable {
        for (const LibraryResult<QString> &file : files) {
            if (file)
                drag.files.append(QUrl::fromLocalFile(file.value()));
        }
        done(drag);
    });
}

void CardFiles::saveAll(
    const QList<QuickAccessCard *> &cards, QObject *context, std::function<void(const Saved &)> done)
{
    const QString folder = m_exporting.exportDirectory();
    const ImageFormat format = m_exporting.screenshotFormat();
    // What each card holds is taken here; the library encodes, copies and writes on its writer.
    QList<ExportJob> jobs;
    // Runs parallel to jobs: a recording without an item is skipped before either list grows. With
    // cards A, B, C and B skipped, both lists hold A and C, and the result at index 1 belongs to
    // C.
    QList<QPointer<QuickAccessCard>> owners;
    for (QuickAccessCard *card : cards) {
        ExportJob job;
        if (card->isRecording()) {
            if (!card->item())
                continue;
            job.source = recordingPath(*card->item());
            const QString extension = QFileInfo(job.source).suffix().toLower();
            job.fileName = m_records.name(card->item(), card->item()->createdAt).fileName(extension);
        } else {
            job.image = card->image();
            job.fileName
                = m_records.name(card->item(), card->createdAt()).fileName(ImageFormats::fileExtension(format));
        }
        jobs.append(job);
        owners.append(card);
    }
    m_exporting.exportBatchInBackground(jobs,
        [context = QPointer<QObject>(context), owners, folder, done = std::move(done)](const ExportResults &results) {
            if (!context)
                return;
            Saved saved { folder, failureTexts(results), {} };
            // Results are matched to owners by index, bounded by the shorter list.
            for (qsizetype i = 0; i < results.size() && i < owners.size(); ++i) {
                if (results.at(i).path)
                    saved.written.append(owners.at(i));
            }
            done(saved);
        });
}

// Adds one text per failed result and none for a success, so two captures that fail to encode give
// the same sentence twice.
QStringList CardFiles::failureTexts(const ExportResults &results)
{
    QStringList failures;
    for (const ExportResult &result : results) {
        switch (result.failure) {
        case ExportResult::Failure::none:
            break;
        case ExportResult::Failure::missing:
            failures.append(QStringLiteral("The recording could not be read."));
            break;
        case ExportResult::Failure::unreadable:
        case ExportResult::Failure::encoding:
            failures.append(QStringLiteral("A capture could not be encoded."));
            break;
        case ExportResult::Failure::writing:
            failures.append(result.error);
            break;
        }
    }
    return failures;
}

void CardFiles::saveQuietly(const QuickAccessCard *card)
{
    if (card->isRecording()) {
        // A recording is exported from its stored item, not its image, so without an item nothing
        // is exported.
        if (!card->item())
            return;
        m_exporting.exportFileInBackground(*card->item(), false, [](auto) {});
        return;
    }
    // A failure shows the library's own alert; the card leaves all the same.
    m_exporting.exportImageInBackground(card->image(), {}, card->createdAt(), card->item(), [](auto) {});
}

QString CardFiles::recordingPath(const LibraryItem &item) const
{
    // Falls back on the given item when the library has no current record of it.
    return m_records.filePath(m_records.current(item).value_or(item));
}
