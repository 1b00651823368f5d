#pragma once

#include "FramewrightCore/Notes/SpokenInsertion.h"

#include <QPlainTextEdit>
#include <QString>
#include <QUndoStack>

#include <optional>

class QTextCharFormat;

// The editing surface of every note field: plain text only, its own undo history that holds the
// typing and the named whole-text steps "Dictation" and "AI Note", dictated words shown live at the
// caret, AI-written text added on a line of its own, the height its field should take up to a number
// of lines, and Return or Escape to end editing (Shift+Return breaks the line; Tab moves on).
// Positions count UTF-16 units, as the text itself does. GUI thread only.
class NoteTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    // The inset of the text inside the view.
    static constexpr int horizontalInset = 4;
    static constexpr int verticalInset = 5;

    NoteTextView(const QString &text, const QString &placeholder, int maxLines, QWidget *parent = nullptr);
    ~NoteTextView() override;

    int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);

    // One partial or final text of dictation; ignored unless the view takes dictation.
    void insertSpoken(const QString &words, bool isFinal);
    // Leaves a pending piece as ordinary text and stops taking dictation.
    void endSpeech();
    // Accepts dictated words from now on (after ending a piece in progress).
    void beginSpeech();
    bool takesSpeech() const { return m_takesSpeech; }
    bool hasPendingPiece() const { return m_piece.has_value(); }
    // Adds text written by the AI note writer; false when the note already holds it.
    bool addWritten(const QString &written);
    // Puts in a text that came from elsewhere, dropping the history.
    void show(const QString &text);
    using QPlainTextEdit::show;
    // Takes the keyboard, trying again every 0.1 s as often as `tries` allows while it cannot.
    void takeKeyboard(int tries);
    // The height the field should give the view for its text now.
    int wantedHeight() const;

    QUndoStack &history() { return m_history; }

    // The main menu's commands, found through CommandRouting.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE bool validateCommand(const QString &method) const;
    Q_INVOKABLE QString commandTitle(const QString &method) const;

Q_SIGNALS:
    // The whole text after every change made here.
    void edited(const QString &text);
    void heightWanted(int height);
    void focusChanged(bool focused);
    // The user is about to edit while the view takes dictation.
    void typingDuringSpeech();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Piece
    {
        int start = 0;
        int length = 0;
        SpokenInsertion insertion;
        QString before;
    };
    class Step;

    void typed();
    void aboutToEdit();
    // Commits a dictated piece still showing as one history step, in the text's own colour.
    void settlePiece();
    void endEditing();
    void changed();
    void replaceAll(const QString &text, int caret);
    void replaceRange(int start, int length, const QString &text, const QTextCharFormat &format);
    void registerStep(const QString &from, const QString &to, const QString &name);
    QTextCharFormat plainFormat() const;
    void reportHeight();
    // The lines the text takes at the view's width.
    int lineCount() const;

    int m_maxLines;
    QUndoStack m_history;
    std::optional<Piece> m_piece;
    bool m_takesSpeech = false;
    bool m_internal = false;
    bool m_typingOpen = false;
    QString m_lastText;
    int m_lastWidth = -1;
};
