#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AINoteWriter;
class CaptureNoteModel;
class NoteDictation;
class NoteDictationStatus;
class NoteMicButton;
class NoteTextView;
class NoteWriteButton;
class NoteWriterStatus;

// The note field both note hosts show: the note text in a rounded box that grows with it up to a
// number of lines, the microphone button, the AI button where the item can get an AI note, and the
// status lines of dictation and of the writer under them. It ties the text view to the note model,
// to dictation and to the writer: one voice at a time, and the note is stored when editing ends or
// the window closes. GUI thread only.
class CaptureNoteField : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumBoxHeight = 26;

    CaptureNoteField(CaptureNoteModel &note, NoteDictation &dictation, AINoteWriter *writer, const QString &placeholder,
        int maxLines, std::function<bool()> reduceMotion, QWidget *parent = nullptr);
    // Going away closes the note.
    ~CaptureNoteField() override;

    // Takes the keyboard when first shown with a number above 0 and whenever the number changes.
    void setFocusRequest(qint64 request);

    NoteTextView *textView() const { return m_view; }
    NoteWriteButton *writeButton() const { return m_write; }
    NoteDictationStatus *dictationStatus() const { return m_dictationStatus; }
    NoteWriterStatus *writerStatus() const { return m_writerStatus; }

    // Ends dictation keeping its words, stops the writer and stores the note at once; harmless to repeat.
    void closeNote();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Box;

    void watchWindow();
    void focusChanged(bool focused);
    void dictationChanged();

    QPointer<CaptureNoteModel> m_note;
    QPointer<NoteDictation> m_dictation;
    QPointer<AINoteWriter> m_writer;
    Box *m_box = nullptr;
    NoteTextView *m_view = nullptr;
    NoteMicButton *m_mic = nullptr;
    NoteWriteButton *m_write = nullptr;
    NoteDictationStatus *m_dictationStatus = nullptr;
    NoteWriterStatus *m_writerStatus = nullptr;
    QPointer<QWidget> m_window;
    qint64 m_focusRequest = 0;
    qint64 m_actedRequest = 0;
    bool m_focused = false;
};
