#pragma once

#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Notes/NoteServices.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AINoteWriter;
class CaptureNoteField;
class CaptureNoteModel;
class NoteDictation;
class QTimer;

// The note of the capture the library inspector shows: a title and the note field, with its own
// note model, dictation and writer (the field gets the writer for pictures only). A note request for
// the item moves the keyboard into the field and, when it asks for speech, starts dictation 0.3 s
// later. The inspector builds a new section for each item it shows and keeps it while that item
// stays shown, so that a running dictation or AI note and the text being typed survive the item's
// own changes (a new name, recognised text).
class LibraryNoteSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxLines = 8;
    static constexpr int speechDelayMs = 300;

    LibraryNoteSection(const LibraryItem &item, const NoteServices &services,
        const std::optional<LibraryNoteRequest> &request, QWidget *parent = nullptr);
    ~LibraryNoteSection() override;

    QUuid itemID() const { return m_itemID; }
    CaptureNoteField *field() const { return m_field; }
    CaptureNoteModel *note() const { return m_note; }
    NoteDictation *dictation() const { return m_dictation; }
    AINoteWriter *writer() const { return m_writer; }

    // A newer request for this item, or none.
    void setRequest(const std::optional<LibraryNoteRequest> &request);
    // The same item as the library holds it now (renamed, say): the writer reads its picture from it.
    void setItem(const LibraryItem &item);

private:
    QUuid m_itemID;
    LibraryItem m_item;
    CaptureNoteModel *m_note = nullptr;
    NoteDictation *m_dictation = nullptr;
    AINoteWriter *m_writer = nullptr;
    CaptureNoteField *m_field = nullptr;
    QTimer *m_speech = nullptr;
    std::optional<LibraryNoteRequest> m_request;
};
