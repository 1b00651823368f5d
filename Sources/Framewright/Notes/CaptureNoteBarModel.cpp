/*
 * Builds the note, dictation and, for images, the writer of one library item, and tracks whether
 * their strip shows. The starting note comes from the library's records first, and the strip
 * starts open when that note is not empty after cleaning. Hiding and closing share one ending
 * sequence, but only hiding changes the visibility.
 */
#include "Framewright/Notes/CaptureNoteBarModel.h"

#include "Framewright/Notes/AINoteWriter.h"
#include "Framewright/Notes/CaptureNoteModel.h"
#include "Framewright/Notes/NoteDictation.h"
#include "FramewrightCore/Notes/CaptureNote.h"

CaptureNoteBarModel::CaptureNoteBarModel(const LibraryItem &item, const NoteServices &services, QObject *parent)
    : QObject(parent), m_services(services)
{
    Q_ASSERT(services.library && services.changes && services.editing && services.dictation && services.writing);
    m_dictation = new NoteDictation(*services.dictation, this);
    const std::optional<QString> note = freshestNote(item, *services.library);
    m_note = new CaptureNoteModel(item.id, note, { *services.library, *services.changes }, this);
    m_isShown = CaptureNote::cleaned(note).has_value();
    if (item.kind == LibraryMediaKind::image) {
        // The picture is asked for at each run, long after construction. If the library has gone
        // by then, the run still gets an answer, nothing, instead of waiting for one.
        QPointer<LibraryRecords> library = services.library;
        LibraryEditing *editing = services.editing;
        m_writer = new AINoteWriter(
            *services.writing,
            [library, editing, item](AINoteWriter::PixelsRead done) {
                if (library)
                    editing->currentPixels(item, std::move(done));
                else
                    done(std::nullopt);
            },
            this);
    }
}

CaptureNoteBarModel::~CaptureNoteBarModel() = default;

std::optional<QString> CaptureNoteBarModel::freshestNote(const LibraryItem &item, const LibraryRecords &library)
{
    const LibraryResult<QList<LibraryItem>> records = library.records();
    if (!records)
        return item.note;
    for (const LibraryItem &record : records.value()) {
        if (record.id == item.id)
            return record.note;
    }
    return item.note;
}

void CaptureNoteBarModel::endWork()
{
    // Both sources of new text are stopped before the save. The retry sends even a text whose last
    // store failed.
    m_dictation->stop(true);
    if (m_writer)
        m_writer->stop();
    m_note->save(true);
}

void CaptureNoteBarModel::toggle()
{
    if (!m_isShown) {
        m_isShown = true;
        emit shownChanged(true);
        // Shown first, then focused, as a hidden field cannot take the keyboard. The number grows
        // with each opening because the field ignores a request it has already acted on.
        emit focusRequested(++m_focusRequest);
        return;
    }
    endWork();
    m_isShown = false;
    emit shownChanged(false);
}

void CaptureNoteBarModel::close()
{
    endWork();
}
