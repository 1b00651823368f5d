/*
 * Edits a plain-text note while keeping an undo history of whole texts in place of the document's
 * own. User edits arrive through textChanged in typed(), which records a typing step. Dictation,
 * AI text, undo and redo write through replaceRange(), which raises m_internal so that typed()
 * passes them over, and then call changed(). Both paths store m_lastText, emit edited with the
 * whole text and report the wanted height. Dictated words stay a provisional m_piece until a final
 * text or settlePiece() turns them into one step, so whatever edits the text must settle or drop
 * the piece first.
 */
#include "Framewright/Notes/NoteTextView.h"

#include "FramewrightCore/Notes/CaptureNote.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>

namespace {

const QString typingName = QStringLiteral("Typing");

// Where the caret goes when one whole text gives way to another: after the part that differs.
int caretAfterChange(const QString &from, const QString &to)
{
    // From "one two" to "one big two" the shared prefix is 4 characters and the shared suffix
    // "two" is 3, so the caret lands at 11 - 3 = 8, just before "two".
    int prefix = 0;
    const int shorter = int(std::min(from.size(), to.size()));
    while (prefix < shorter && from.at(prefix) == to.at(prefix))
        ++prefix;
    // The suffix may use only what the prefix left over, or repeated characters would count twice:
    // from "aa" to "aaa" the prefix takes 2, the suffix 0, and the caret goes to 3.
    int suffix = 0;
    while (suffix < shorter - prefix && from.at(from.size() - 1 - suffix) == to.at(to.size() - 1 - suffix))
        ++suffix;
    return int(to.size()) - suffix;
}

} // namespace

// One step of the note's history, from one whole text to another. Typing steps join while the
// typing goes on; named steps stand alone.
class NoteTextView::Step : public QUndoCommand
{
public:
    Step(NoteTextView *view, const QString &from, const QString &to, const QString &name)
        : QUndoCommand(name), m_view(view), m_from(from), m_to(to)
    { }

    // QUndoStack offers a new command to the one before it only when both ids match and are not
    // -1, so named steps never join.
    int id() const override { return text() == typingName ? 1 : -1; }

    bool mergeWith(const QUndoCommand *other) override
    {
        // The flag tells whether typing has gone on without a break; once something has closed it,
        // the next keystroke begins a new step.
        if (!m_view || !m_view->m_typingOpen || other->id() != id())
            return false;
        // The older step keeps its m_from and takes the newer end: "a" to "ab" and "ab" to "abc"
        // become "a" to "abc". The cast holds because the ids are equal, and only typing steps get
        // this far.
        m_to = static_cast<const Step *>(other)->m_to;
        return true;
    }

    void undo() override
    {
        if (m_view)
            m_view->replaceAll(m_from, caretAfterChange(m_to, m_from));
    }

    void redo() override
    {
        // The text already stands as the step leaves it when the step is pushed.
        if (m_first) {
            // QUndoStack::push() calls redo() at once. Without this skip, every keystroke would
            // replace the whole text and move the caret.
            m_first = false;
            return;
        }
        if (m_view)
            m_view->replaceAll(m_to, caretAfterChange(m_from, m_to));
    }

private:
    QPointer<NoteTextView> m_view;
    QString m_from;
    QString m_to;
    bool m_first = true;
};

NoteTextView::NoteTextView(const QString &text, const QString &placeholder, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_maxLines(maxLines)
{
    setObjectName(QStringLiteral("note.text"));
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    // The document's own undo would record the same edits a second time and know nothing of the
    // named steps, so m_history is the only one running.
    document()->setUndoRedoEnabled(false);
    setViewportMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    QFont font = QGuiApplication::font();
    font.setPointSizeF(10);
    setFont(font);
    setPlaceholderText(placeholder);
    setAccessibleName(QStringLiteral("Note"));
    // The first text goes in before textChanged is connected, so it neither becomes a history step
    // nor emits edited.
    setPlainText(text);
    m_lastText = text;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    connect(this, &QPlainTextEdit::textChanged, this, &NoteTextView::typed);
}

NoteTextView::~NoteTextView()
{
    // The history goes before the text does: a late change must not reach it.
    disconnect(this, &QPlainTextEdit::textChanged, this, &NoteTextView::typed);
}

void NoteTextView::setMaxLines(int maxLines)
{
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    reportHeight();
}

QTextCharFormat NoteTextView::plainFormat() const
{
    QTextCharFormat format;
    format.setFont(font());
    format.setForeground(palette().color(QPalette::Text));
    return format;
}

// Typing, deleting and pasting: one history step, joined with the typing before it.
void NoteTextView::typed()
{
    // textChanged fires while replaceRange() or settlePiece() is still at work; those callers do
    // their own bookkeeping.
    if (m_internal)
        return;
    const QString now = toPlainText();
    if (now == m_lastText)
        return; // a change of format only
    const QString before = m_lastText;
    m_lastText = now;
    m_history.push(new Step(this, before, now, typingName));
    // Set after the push, because mergeWith() reads the flag during the push to decide whether
    // this step joins the one before.
    m_typingOpen = true;
    emit edited(now);
    viewport()->update();
    reportHeight();
}

// Runs before the user's edit reaches the document. The piece's stored start and length still fit
// then, and the dictated words become a step of their own ahead of the typing.
void NoteTextView::aboutToEdit()
{
    if (m_internal || (!m_takesSpeech && !m_piece))
        return;
    endSpeech();
    emit typingDuringSpeech();
}

// The range must lie within the document; an empty one inserts at start. No history step is made
// and m_lastText is left alone, so both are up to the caller.
void NoteTextView::replaceRange(int start, int length, const QString &text, const QTextCharFormat &format)
{
    m_internal = true;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
    m_internal = false;
}

void NoteTextView::insertSpoken(const QString &words, bool isFinal)
{
    if (!m_takesSpeech && !m_piece)
        return;
    // The first partial text takes the selection, or the bare caret, as its place and remembers
    // the whole note as it was. Later ones replace what the last one showed: a piece at 5 with 3
    // characters shown gives way from 5 to 8.
    Piece piece;
    const QString all = toPlainText();
    if (m_piece) {
        piece = *m_piece;
    } else {
        const QTextCursor cursor = textCursor();
        piece.start = cursor.selectionStart();
        piece.length = cursor.selectionEnd() - cursor.selectionStart();
        piece.insertion
            = SpokenInsertion(QStringView(all).left(piece.start), QStringView(all).mid(piece.start + piece.length));
        piece.before = all;
    }
    const QString text = piece.insertion.text(words);
    // A repeated partial text changes nothing. A final one goes on even when equal, since it must
    // still take the normal colour and enter the history.
    if (!isFinal && QStringView(all).mid(piece.start, piece.length) == text)
        return;
    QTextCharFormat format = plainFormat();
    if (!isFinal)
        format.setForeground(palette().color(QPalette::PlaceholderText));
    replaceRange(piece.start, piece.length, text, format);
    QTextCursor caret(document());
    caret.setPosition(piece.start + int(text.size()));
    setTextCursor(caret);
    // Otherwise the next typed character could take on the placeholder colour of the provisional
    // words.
    setCurrentCharFormat(plainFormat());
    ensureCursorVisible();
    m_typingOpen = false;
    if (isFinal) {
        // The step runs from the note before the first partial text to the final one, so a single
        // undo removes the whole piece. A final text that leaves the note as it was adds no step.
        m_piece.reset();
        if (piece.before != toPlainText())
            registerStep(piece.before, toPlainText(), QStringLiteral("Dictation"));
    } else {
        // The length is that of the text put in, not of the words heard, because this is the span
        // the next partial text replaces.
        piece.length = int(text.size());
        m_piece = piece;
    }
    // Partial texts are announced through edited too, although the history hears only of the
    // settled piece.
    changed();
}

void NoteTextView::endSpeech()
{
    m_takesSpeech = false;
    settlePiece();
}

void NoteTextView::settlePiece()
{
    if (!m_piece)
        return;
    const Piece piece = *m_piece;
    m_piece.reset();
    // characterCount() includes the closing paragraph mark: "abc" counts 4, so a piece at 1 with
    // length 2 just fits (3 >= 3). A piece that reaches past the end is not recoloured.
    if (document()->characterCount() - 1 >= piece.start + piece.length) {
        m_internal = true;
        QTextCursor cursor(document());
        cursor.setPosition(piece.start);
        cursor.setPosition(piece.start + piece.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(plainFormat());
        m_internal = false;
    }
    setCurrentCharFormat(plainFormat());
    // m_lastText needs no update here, because insertSpoken() stored it when the words were shown
    // and only their colour has changed since.
    if (piece.before != toPlainText())
        registerStep(piece.before, toPlainText(), QStringLiteral("Dictation"));
}

void NoteTextView::beginSpeech()
{
    // A piece left from an earlier dictation becomes its own step, so the new words start at the
    // caret rather than replacing it.
    endSpeech();
    m_takesSpeech = true;
}

bool NoteTextView::addWritten(const QString &written)
{
    // Settling first makes the dictated words part of the old text and a separate step. Dictation
    // stays ended even when nothing is added below.
    endSpeech();
    const QString old = toPlainText();
    const QString now = CaptureNote::adding(written, old);
    if (now == old)
        return false;
    // Positions, not a cursor: a cursor would move with the replacement.
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    // A caret at the end follows the text to its new end: with 10 old characters, a caret at 10
    // moves on. A selection from 2 to 6 is put back as it was, direction included, since the
    // anchor is set first.
    const bool atEnd = std::max(anchor, position) >= old.size();
    replaceRange(0, int(old.size()), now, plainFormat());
    if (atEnd) {
        QTextCursor caret(document());
        caret.movePosition(QTextCursor::End);
        setTextCursor(caret);
        ensureCursorVisible();
    } else {
        QTextCursor restored(document());
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    setCurrentCharFormat(plainFormat());
    m_typingOpen = false;
    registerStep(old, now, QStringLiteral("AI Note"));
    changed();
    return true;
}

void NoteTextView::show(const QString &text)
{
    // The piece is dropped, not settled, because the text it belongs to is going away.
    // m_takesSpeech stays as it is, so later words begin a new piece at the caret.
    m_piece.reset();
    replaceRange(0, int(toPlainText().size()), text, plainFormat());
    setCurrentCharFormat(plainFormat());
    m_lastText = text;
    // Steps hold whole texts, so undoing an old one would bring back the note shown before. edited
    // is not emitted for this text.
    m_history.clear();
    m_typingOpen = false;
    viewport()->update();
    reportHeight();
}

// Serves undo and redo: it announces the text through changed() but pushes no step, as the stack
// is already moving through its own. The caret is clamped to the new text.
void NoteTextView::replaceAll(const QString &text, int caret)
{
    m_piece.reset();
    replaceRange(0, int(toPlainText().size()), text, plainFormat());
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(caret, 0, int(text.size())));
    setTextCursor(cursor);
    setCurrentCharFormat(plainFormat());
    m_typingOpen = false;
    changed();
}

void NoteTextView::registerStep(const QString &from, const QString &to, const QString &name)
{
    m_typingOpen = false;
    m_history.push(new Step(this, from, to, name));
}

// After a change the view made itself: the model hears the whole text; the field gets its height.
void NoteTextView::changed()
{
    // The next typed() uses this as the start of its step; a stale value would make undo jump back
    // too far.
    m_lastText = toPlainText();
    emit edited(m_lastText);
    viewport()->update();
    reportHeight();
}

// Undo and Redo step through the history while a dictation goes on: a piece still showing is
// settled as a step of its own first, and the words that follow land at the caret.
void NoteTextView::undo()
{
    // Words still provisional become the newest step here, so this same undo takes them away
    // again.
    settlePiece();
    m_typingOpen = false;
    m_history.undo();
}

void NoteTextView::redo()
{
    // If this pushes a step, QUndoStack discards the undone ones, and there is nothing left to
    // redo.
    settlePiece();
    m_typingOpen = false;
    m_history.redo();
}

bool NoteTextView::validateCommand(const QString &method) const
{
    if (method == QLatin1String("undo"))
        return m_history.canUndo();
    if (method == QLatin1String("redo"))
        return m_history.canRedo();
    if (method == QLatin1String("copy") || method == QLatin1String("cut"))
        return textCursor().hasSelection();
    return true;
}

QString NoteTextView::commandTitle(const QString &method) const
{
    // The step's name completes the title, as in "Undo Typing" or "Redo AI Note"; with no such
    // step the title is empty.
    if (method == QLatin1String("undo") && m_history.canUndo())
        return QStringLiteral("Undo ") + m_history.undoText();
    if (method == QLatin1String("redo") && m_history.canRedo())
        return QStringLiteral("Redo ") + m_history.redoText();
    return {};
}

int NoteTextView::lineCount() const
{
    // The plain layout lays out only the paragraphs it paints and counts every other as one line, so
    // its document size would measure a wrapped note as a line or two: each paragraph is laid out at
    // the view's width here.
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document()->documentLayout());
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (layout)
            layout->ensureBlockLayout(block);
        // Each paragraph takes at least one line: two that wrap to 3 and 1 lines with an empty one
        // between them count 5.
        lines += std::max(block.lineCount(), 1);
    }
    return std::max(lines, 1);
}

int NoteTextView::wantedHeight() const
{
    const QFontMetricsF metrics(font());
    const qreal line = metrics.lineSpacing();
    const qreal used = lineCount() * line;
    // With a line spacing of 16 and a limit of 5, three lines give 48 + 10 = 58 and eight lines
    // stop at 80 + 10 = 90.
    const qreal height = std::min(line * m_maxLines, std::max(used, line)) + 2 * verticalInset;
    return int(std::ceil(height));
}

void NoteTextView::reportHeight()
{
    // Within the line limit the box grows with the text: only a longer note scrolls.
    setVerticalScrollBarPolicy(lineCount() > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    emit heightWanted(wantedHeight());
}

// The focus loss has neither of the reasons that focusOutEvent() passes over, so
// focusChanged(false) follows.
void NoteTextView::endEditing()
{
    clearFocus();
    if (QWidget *top = window())
        top->setFocus(Qt::OtherFocusReason);
}

bool NoteTextView::event(QEvent *event)
{
    // The note's own history answers its undo keys, before any window action with the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Accepting the override makes Qt deliver the keys as a normal key press, which
            // keyPressEvent() then handles.
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            // Any piece is settled before the caret is read. The line break itself goes in
            // unmarked, so typed() records it as typing.
            aboutToEdit();
            QTextCursor cursor = textCursor();
            cursor.insertText(QStringLiteral("\n"), plainFormat());
            setTextCursor(cursor);
            return;
        }
        endEditing();
        return;
    }
    if (key == Qt::Key_Escape) {
        endEditing();
        return;
    }
    const QString text = event->text();
    // Keys that change the text settle dictation first. Others, such as the arrows, close the
    // typing step: "ab", Left, "c" makes two steps.
    const bool edits = (!text.isEmpty() && text.at(0).isPrint()) || key == Qt::Key_Backspace || key == Qt::Key_Delete
        || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord)
        || event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine);
    if (edits)
        aboutToEdit();
    else
        m_typingOpen = false;
    QPlainTextEdit::keyPressEvent(event);
}

void NoteTextView::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text shows in the view before it is committed, so the preedit already counts as
    // editing.
    if (!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        aboutToEdit();
    QPlainTextEdit::inputMethodEvent(event);
}

void NoteTextView::insertFromMimeData(const QMimeData *source)
{
    // Whatever was copied arrives as plain text in the note's own look.
    if (!source || !source->hasText())
        return;
    // Pasting by other ways than the keyboard has not been through keyPressEvent(), so dictation
    // is settled here as well; a second call does nothing.
    aboutToEdit();
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text(), plainFormat());
    setTextCursor(cursor);
    ensureCursorVisible();
}

void NoteTextView::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void NoteTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // The window going to the background or a menu opening leaves the view its keyboard.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    m_typingOpen = false;
    emit focusChanged(false);
}

void NoteTextView::mousePressEvent(QMouseEvent *event)
{
    // A click can move the caret, so typing after it starts a new step.
    m_typingOpen = false;
    QPlainTextEdit::mousePressEvent(event);
}

void NoteTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Wrapping depends on the width alone. Reporting on height changes too would answer the very
    // resize that heightWanted brings about.
    if (width() != m_lastWidth) {
        m_lastWidth = width();
        reportHeight();
    }
}

void NoteTextView::takeKeyboard(int tries)
{
    if (isVisible() && width() > 0 && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        setTextCursor(end);
        return;
    }
    if (tries < 1)
        return;
    // With tries at 3 the view is checked up to four times, at once and then three times 0.1 s
    // apart. Passing this as context drops the timer if the view goes first.
    QTimer::singleShot(100, this, [this, tries] { takeKeyboard(tries - 1); });
}
