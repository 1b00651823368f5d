#pragma once

#include "Framewright/Notes/NoteServices.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QObject>

class AINoteWriter;
class CaptureNoteModel;
class NoteDictation;

// The note strip of one library item under the editor canvas or the media player: its note model,
// dictation and, for a picture, the AI note writer, and whether the strip shows. The strip opens by
// itself for an item that already has a note. GUI thread only.
class CaptureNoteBarModel : public QObject
{
    Q_OBJECT

public:
    CaptureNoteBarModel(const LibraryItem &item, const NoteServices &services, QObject *parent = nullptr);
    ~CaptureNoteBarModel() override;

    CaptureNoteModel &note() const { return *m_note; }
    NoteDictation &dictation() const { return *m_dictation; }
    // Only for pictures.
    AINoteWriter *writer() const { return m_writer; }
    const NoteServices &services() const { return m_services; }
    bool isShown() const { return m_isShown; }

    // Shows a hidden strip and asks for the keyboard; hides a shown one after ending its work.
    void toggle();
    // Ends the strip's work as its window closes: dictation keeps its words, the writer stops, the
    // note is stored at once. Whether it shows stays.
    void close();

    // The note the strip starts with: the library's stored record, absent note included; the
    // caller's only when the index cannot be read or holds no such record.
    static std::optional<QString> freshestNote(const LibraryItem &item, const LibraryRecords &library);

Q_SIGNALS:
    void shownChanged(bool shown);
    void focusRequested(qint64 request);

private:
    void endWork();

    NoteServices m_services;
    CaptureNoteModel *m_note = nullptr;
    NoteDictation *m_dictation = nullptr;
    AINoteWriter *m_writer = nullptr;
    bool m_isShown = false;
    qint64 m_focusRequest = 0;
};
