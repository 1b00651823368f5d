/*
 * Joins the note writer to the search controller, which readies the model, and to the local
 * recogniser, which writes the note. The recogniser and model folder are fetched through functions
 * at each use, so neither is fixed at construction.
 */
#include "Framewright/Notes/NoteWriterBackend.h"

#include <memory>

SearchNoteWriterBackend::SearchNoteWriterBackend(ScreenshotSearchController *search,
    std::function<LocalScreenshotRecognizer &()> recognizer, std::function<QString()> modelDirectory, QObject *parent)
    : QObject(parent)
    , m_search(search)
    , m_recognizer(std::move(recognizer))
    , m_modelDirectory(std::move(modelDirectory))
{ }

void SearchNoteWriterBackend::prepare(
    const QUuid &owner, const QImage &image, QWidget *presenting, std::function<void(const Readiness &)> done)
{
    if (!m_search) {
        // A controller that is gone is answered with false, so the caller still hears back.
        done(false);
        return;
    }
    m_search->prepareForNote(owner, image, presenting, std::move(done));
}

void SearchNoteWriterBackend::cancelPreparation(const QUuid &owner)
{
    if (m_search)
        m_search->cancelNote(owner);
}

std::function<void()> SearchNoteWriterBackend::write(const QImage &image, std::function<void(const Written &)> done)
{
    RecognitionRequest *request = m_recognizer().writeNote(image, m_modelDirectory());
    // The request deletes itself once it has answered; the stop finds it gone then.
    auto stopped = std::make_shared<bool>(false);
    QObject::connect(
        request, &RecognitionRequest::noteFinished, request, [stopped, done = std::move(done)](const Written &written) {
            if (!*stopped)
                done(written);
        });
    // The flag goes up before cancel(), so an answer given during the cancelling no longer reaches
    // done. The guarded pointer covers a request that is already gone.
    return [stopped, guard = QPointer<RecognitionRequest>(request)] {
        *stopped = true;
        if (guard)
            guard->cancel();
    };
}

QString SearchNoteWriterBackend::runtimeFolder() const
{
    return m_recognizer().setup().runtimeFolder;
}
