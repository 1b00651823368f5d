/*
 * Connects a text view to the note model, dictation and the AI writer. Typed text goes from the
 * view to the model, which stores it after a delay; spoken and written pieces are handed to the
 * view rather than to the model. Text the model takes over from the library comes back to the view
 * only under guards. Losing the focus saves, while destruction, a closing window or a move to
 * another window goes through closeNote.
 */
#include "Framewright/Notes/CaptureNoteField.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Notes/AINoteWriter.h"
#include "Framewright/Notes/CaptureNoteModel.h"
#include "Framewright/Notes/NoteDictation.h"
#include "Framewright/Notes/NoteFieldButtons.h"
#include "Framewright/Notes/NoteStatusLines.h"
#include "Framewright/Notes/NoteTextView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// The rounded box behind the text: a faint fill, and a border while the field has the keyboard or
// dictation listens. The border lets every click through to the text.
class CaptureNoteField::Box : public QWidget
{
public:
    explicit Box(QWidget *parent) : QWidget(parent) { }

    // Called on each change of focus or dictation; a look that stays the same causes no repaint.
    void setLook(bool focused, bool listening)
    {
        if (focused == m_focused && listening == m_listening)
            return;
        m_focused = focused;
        m_listening = listening;
        update();
    }
    bool isListening() const { return m_listening; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(m_focused ? 0.03f : 0.05f);
        const QRectF rect = QRectF(this->rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, 6, 6);
        if (!m_focused && !m_listening)
            return;
        // Listening outranks focus: with both, the thicker live border is drawn at its colour's
        // own strength, and the faint accent border is not.
        const qreal line = m_listening ? 1.5 : 1.0;
        QColor border = m_listening ? Theme::live().resolve(palette()) : Theme::accentInk().resolve(palette());
        if (!m_listening)
            border.setAlphaF(0.35f);
        painter.setPen(QPen(border, line));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the rectangle shrinks by half the line on each side:
        // 0.75 while listening, 0.5 for focus alone. Otherwise the outer half of the stroke would
        // be cut off at the widget's edge.
        painter.drawRoundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2), 6, 6);
    }

private:
    bool m_focused = false;
    bool m_listening = false;
};

// The note, dictation and writer belong to someone else and may go before this field, so they are
// kept in QPointers and checked at each use. `writer` may be null.
CaptureNoteField::CaptureNoteField(CaptureNoteModel &note, NoteDictation &dictation, AINoteWriter *writer,
    const QString &placeholder, int maxLines, std::function<bool()> reduceMotion, QWidget *parent)
    : QWidget(parent), m_note(&note), m_dictation(&dictation), m_writer(writer)
{
    setObjectName(QStringLiteral("note.field"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_box = new Box(this);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new NoteTextView(note.text(), placeholder, maxLines, m_box);
    // Set directly, as heightWanted is not connected yet. A wanted height of 20 becomes 26; one of
    // 60 stays 60.
    m_view->setFixedHeight(std::max(minimumBoxHeight, m_view->wantedHeight()));
    boxLayout->addWidget(m_view);
    row->addWidget(m_box, 1, Qt::AlignTop);
    m_mic = new NoteMicButton(dictation, reduceMotion, this);
    row->addWidget(m_mic, 0, Qt::AlignTop);
    // Without a writer, the button and its status line stay null.
    if (writer) {
        m_write = new NoteWriteButton(*writer, reduceMotion, this);
        row->addWidget(m_write, 0, Qt::AlignTop);
    }
    column->addLayout(row);
    m_dictationStatus = new NoteDictationStatus(dictation, this);
    column->addWidget(m_dictationStatus);
    if (writer) {
        m_writerStatus = new NoteWriterStatus(*writer, this);
        column->addWidget(m_writerStatus);
    }

    connect(m_view, &NoteTextView::edited, this, [this](const QString &text) {
        if (m_note)
            m_note->edit(text);
    });
    // Height and focus are written on the next turn, never inside the view's own change.
    connect(
        m_view, &NoteTextView::heightWanted, this,
        [this](int height) {
            const int wanted = std::max(minimumBoxHeight, height);
            if (std::abs(wanted - m_view->height()) > 0)
                m_view->setFixedHeight(wanted);
        },
        Qt::QueuedConnection);
    connect(m_view, &NoteTextView::focusChanged, this, [this](bool focused) {
        // The model hears of the focus at once, so no library change can replace the text before
        // the next turn. Active dictation keeps the note in editing even after the focus has left.
        if (m_note)
            m_note->setEditing(focused || (m_dictation && m_dictation->isActive()));
        QTimer::singleShot(0, this, [this, focused] {
            m_focused = focused;
            dictationChanged();
        });
        // Saves without waiting for the model's timer. Without the retry, a text the library has
        // just refused is not sent again.
        if (!focused && m_note)
            m_note->save();
    });
    connect(m_view, &NoteTextView::typingDuringSpeech, this, [this] {
        if (m_dictation && m_dictation->isActive())
            m_dictation->stop(true);
    });
    // An equal text is not shown again, and a view that has the focus or a pending piece keeps its
    // own text.
    connect(&note, &CaptureNoteModel::textReplaced, this, [this](const QString &text) {
        if (m_view->toPlainText() != text && !m_view->hasFocus() && !m_view->hasPendingPiece())
            m_view->show(text);
    });
    // Arrives before the engine is made, so the writer has been told to stop and the note is
    // marked as being edited before the first words come.
    connect(&dictation, &NoteDictation::dictationStarting, this, [this] {
        if (m_writer && m_writer->isActive())
            m_writer->stop();
        if (m_note)
            m_note->setEditing(true);
        m_view->beginSpeech();
    });
    connect(&dictation, &NoteDictation::textRecognized, m_view, &NoteTextView::insertSpoken);
    connect(&dictation, &NoteDictation::stateChanged, this, &CaptureNoteField::dictationChanged);
    if (writer) {
        connect(writer, &AINoteWriter::runStarting, this, [this] {
            if (m_dictation)
                m_dictation->stop(true);
        });
        // The writer keeps this callback and may outlast the field, so the view is held weakly;
        // once it has gone, the answer is that the note did not change.
        QPointer<NoteTextView> view(m_view);
        writer->setOnWritten([view](const QString &text) { return view && view->addWritten(text); });
    }
}

CaptureNoteField::~CaptureNoteField()
{
    // The child widgets still exist here, which matters because stopping dictation signals back
    // into the box and the view.
    closeNote();
}

void CaptureNoteField::closeNote()
{
    if (m_dictation)
        m_dictation->stop(true);
    if (m_writer && m_writer->isActive())
        m_writer->stop();
    // Saved last, after dictation and the writer have been told to stop, and with a retry because
    // this may be the final chance to store a refused text.
    if (m_note)
        m_note->save(true);
}

void CaptureNoteField::dictationChanged()
{
    const bool listening = m_dictation && m_dictation->state().kind() == NoteDictation::State::Kind::listening;
    // Ends the editing that the focus handler left on when the focus went away during dictation.
    if (m_dictation && !m_dictation->isActive() && !m_view->hasFocus() && m_note)
        m_note->setEditing(false);
    m_box->setLook(m_focused, listening);
}

void CaptureNoteField::setFocusRequest(qint64 request)
{
    m_focusRequest = request;
    // Request 0 equals the starting value and does nothing. After 1 has been acted on, a second 1
    // is ignored and 2 takes the keyboard again.
    if (m_focusRequest == m_actedRequest)
        return;
    m_actedRequest = m_focusRequest;
    QTimer::singleShot(0, m_view, [view = m_view] { view->takeKeyboard(5); });
}

// Keeps the event filter on the current top-level window alone, since a close event goes to the
// window and not to its children.
void CaptureNoteField::watchWindow()
{
    QWidget *top = window();
    if (top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    if (m_window && m_window != this)
        m_window->installEventFilter(this);
}

bool CaptureNoteField::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // Leaving a window ends the note's work there.
        if (event->type() == QEvent::ParentChange && m_window && window() != m_window)
            closeNote();
        // Must follow the comparison above, which needs the window watched until now. Show is
        // handled too, because moving an ancestor sends this field no ParentChange.
        watchWindow();
    }
    return QWidget::event(event);
}

bool CaptureNoteField::eventFilter(QObject *watched, QEvent *event)
{
    // The close is only observed: the base class lets the event through, and the window then
    // decides whether it closes.
    if (watched == m_window && event->type() == QEvent::Close)
        closeNote();
    return QWidget::eventFilter(watched, event);
}
