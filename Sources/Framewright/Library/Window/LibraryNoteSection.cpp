/*
 * Puts a title and a note field into the inspector and connects them to a note model, a dictation
 * and an AI writer made for one capture. The capture's id is fixed at construction and filters
 * what comes in later: items and requests for other captures are ignored. A request flows through
 * setRequest(), which moves the focus and, if speech is wanted, starts a timer that starts the
 * dictation.
 */
#include "Framewright/Library/Window/LibraryNoteSection.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Notes/AINoteWriter.h"
#include "Framewright/Notes/CaptureNoteField.h"
#include "Framewright/Notes/CaptureNoteModel.h"
#include "Framewright/Notes/NoteDictation.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

LibraryNoteSection::LibraryNoteSection(const LibraryItem &item, const NoteServices &services,
    const std::optional<LibraryNoteRequest> &request, QWidget *parent)
    : QWidget(parent), m_itemID(item.id), m_item(item)
{
    Q_ASSERT(services.library && services.changes && services.editing && services.dictation && services.writing);
    setObjectName(QStringLiteral("inspector.note"));
    m_note = new CaptureNoteModel(item.id, item.note, { *services.library, *services.changes }, this);
    m_dictation = new NoteDictation(*services.dictation, this);
    // The library is watched on behalf of the editing object too, which is a plain pointer: the
    // callback below touches it only while the library exists, so it must live at least as long.
    QPointer<LibraryRecords> library = services.library;
    LibraryEditing *editing = services.editing;
    QPointer<LibraryNoteSection> self(this);
    m_writer = new AINoteWriter(
        *services.writing,
        [library, editing, self](AINoteWriter::PixelsRead done) {
            // The item is read at the time of the call, so the pixels come from the latest one
            // given to setItem(). Either branch answers the writer; with no library or section
            // left it gets an empty result.
            if (library && self)
                editing->currentPixels(self->m_item, std::move(done));
            else
                done(std::nullopt);
        },
        this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Note"), this);
    QFont font = title->font();
    font.setPointSizeF(8.5);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    QPalette colors = title->palette();
    colors.setColor(QPalette::WindowText, Theme::ink2().resolve(colors));
    title->setPalette(colors);
    column->addWidget(title);
    // For other kinds the writer still exists and writer() returns it, but the field works without
    // one.
    m_field = new CaptureNoteField(*m_note, *m_dictation, item.kind == LibraryMediaKind::image ? m_writer : nullptr,
        QStringLiteral("Add a note…"), maxLines, services.reduceMotion, this);
    column->addWidget(m_field);
    m_speech = new QTimer(this);
    m_speech->setSingleShot(true);
    m_speech->setInterval(speechDelayMs);
    connect(m_speech, &QTimer::timeout, m_dictation, &NoteDictation::start);
    // Comes last because it uses the field and the timer.
    setRequest(request);
}

LibraryNoteSection::~LibraryNoteSection()
{
    // The field goes after the objects it works with: its closing steps run now.
    m_field->closeNote();
}

void LibraryNoteSection::setItem(const LibraryItem &item)
{
    if (item.id == m_itemID)
        m_item = item;
}

void LibraryNoteSection::setRequest(const std::optional<LibraryNoteRequest> &request)
{
    if (request && request->id != m_itemID)
        return;
    // The same request handed over again neither takes the focus back nor restarts the wait.
    if (request == m_request)
        return;
    m_request = request;
    // A newer request cuts the wait of the one before short: its dictation starts at once.
    if (m_speech->isActive()) {
        m_speech->stop();
        m_dictation->start();
    }
    if (!request)
        return;
    m_field->setFocusRequest(request->serial);
    if (request->speak)
        m_speech->start();
}
