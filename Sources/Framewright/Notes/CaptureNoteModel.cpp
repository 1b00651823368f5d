#include "Framewright/Notes/CaptureNoteModel.h"

#include "Framewright/Notes/NoteSaveTimer.h"
#include "FramewrightCore/Notes/CaptureNote.h"

CaptureNoteModel::CaptureNoteModel(const QUuid &itemID, const std::optional<QString> &note,
    LibraryFacets<LibraryRecords, LibraryChanges> library, QObject *parent, NoteSaveTimer *timer)
    : QObject(parent)
    , m_itemID(itemID)
    , m_library(&library.get<LibraryRecords>())
    , m_changes(library)
    , m_text(note.value_or(QString()))
    , m_saved(CaptureNote::cleaned(note))
    , m_timer(timer ? timer : new SystemNoteSaveTimer(this))
{
    m_timer->setParent(this);
    connect(m_timer, &NoteSaveTimer::fired, this, [this] { save(); });
    connect(m_library, &LibraryRecords::FramewrightLibraryDidChange, this, &CaptureNoteModel::refresh);
    connect(m_library, &LibraryRecords::FramewrightLibraryRecordsRead, this, &CaptureNoteModel::refresh);
    connect(m_library, &LibraryRecords::noteNotStored, this, &CaptureNoteModel::notStored);
    // The program is ending: the half second's wait would never end.
    connect(m_library, &LibraryRecords::finishingWrites, this, [this] {
        if (isSavePending())
            save();
    });
}

CaptureNoteModel::~CaptureNoteModel() = default;

bool CaptureNoteModel::isSavePending() const
{
    return m_timer->isActive();
}

void CaptureNoteModel::edit(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_timer->stop();
    m_timer->start(saveDelay);
}

void CaptureNoteModel::save(bool retry)
{
    m_timer->stop();
    const std::optional<QString> cleaned = CaptureNote::cleaned(m_text);
    if (cleaned == m_saved || !m_library)
        return;
    if (!retry && m_failed && *m_failed == cleaned)
        return;
    // A failed store keeps what the library holds, so that a later save sends the text again.
    if (m_changes.setNote(cleaned, m_itemID)) {
        m_saved = cleaned;
        m_failed.reset();
    } else {
        m_failed = cleaned;
    }
}

void CaptureNoteModel::notStored(const QUuid &id, const std::optional<QString> &note)
{
    // Only the newest note this model sent matters: an older one that failed has been overtaken.
    if (id != m_itemID || note != m_saved)
        return;
    // The text stays the user's work, not sent again until it changes or the closing save retries;
    // what the library holds is the record's note as it reads now.
    m_failed = note;
    m_saved = storedNote();
}

std::optional<QString> CaptureNoteModel::storedNote() const
{
    const LibraryResult<QList<LibraryItem>> records = m_library->records();
    if (records) {
        for (const LibraryItem &record : records.value())
            if (record.id == m_itemID)
                return record.note;
    }
    return std::nullopt;
}

void CaptureNoteModel::refresh()
{
    if (m_isEditing || m_timer->isActive() || !m_library)
        return;
    // A text the library refused is still the user's work: it waits for the closing save.
    if (m_failed && *m_failed == CaptureNote::cleaned(m_text))
        return;
    const LibraryResult<QList<LibraryItem>> records = m_library->records();
    if (!records)
        return;
    for (const LibraryItem &record : records.value()) {
        if (record.id != m_itemID)
            continue;
        if (record.note == CaptureNote::cleaned(m_text))
            return;
        m_saved = record.note;
        m_text = record.note.value_or(QString());
        emit textReplaced(m_text);
        return;
    }
}
