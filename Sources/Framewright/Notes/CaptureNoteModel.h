#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

#include "Framewright/Services/LibraryChanges.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryRecords.h"
class NoteSaveTimer;

// The note of one library item while a note field edits it: the only road from a field to the
// library. It stores the cleaned note half a second after the last edit and at once when asked,
// and takes over a note stored elsewhere whenever the library changes, unless the user is working on
// it. GUI thread only.
class CaptureNoteModel : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds saveDelay { 500 };

    // `note` is the item's note as its owner read it. Without a timer the model waits on the event loop.
    CaptureNoteModel(const QUuid &itemID, const std::optional<QString> &note,
        LibraryFacets<LibraryRecords, LibraryChanges> library, QObject *parent = nullptr,
        NoteSaveTimer *timer = nullptr);
    ~CaptureNoteModel() override;

    QUuid itemID() const { return m_itemID; }
    // The note as the field shows it, raw: it may hold spaces and line breaks at its ends.
    QString text() const { return m_text; }
    // The cleaned note the library holds as far as this model knows; none: no note.
    std::optional<QString> saved() const { return m_saved; }
    bool isSavePending() const;

    // True while the field has the keyboard or dictation into it runs; a library change then leaves
    // the text alone.
    bool isEditing() const { return m_isEditing; }
    void setEditing(bool editing) { m_isEditing = editing; }

    // The field's whole text after a change; the save follows half a second after the last one.
    void edit(const QString &text);
    // Stores the note now when its cleaned text differs from what the library holds. A text whose
    // store failed is not sent again (its alert has been shown) until it changes, unless `retry`: the
    // closing save tries once more.
    void save(bool retry = false);

Q_SIGNALS:
    // The text was replaced by the note stored elsewhere.
    void textReplaced(const QString &text);

private:
    void refresh();
    void notStored(const QUuid &id, const std::optional<QString> &note);
    // The record's note as the library answers it now; none when it has none or is gone.
    std::optional<QString> storedNote() const;

    QUuid m_itemID;
    QPointer<LibraryRecords> m_library;
    LibraryChanges &m_changes;
    QString m_text;
    bool m_isEditing = false;
    std::optional<QString> m_saved;
    // The cleaned text whose store failed last; nothing after a store that worked.
    std::optional<std::optional<QString>> m_failed;
    NoteSaveTimer *m_timer = nullptr;
};
