#pragma once

#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"

#include <QImage>
#include <QPointer>
#include <QUuid>

#include <functional>

class QWidget;

// What the AI note writer needs of the program: the model made ready (offered and downloaded when
// missing) and one run of the local recogniser with the note prompt. Tests put fakes in its place.
class NoteWriterBackend
{
public:
    using Readiness = ScreenshotSearchController::NoteReadiness;
    using Written = RecognitionRequest::NoteResult;

    virtual ~NoteWriterBackend() = default;

    // `done` runs once, possibly before this returns.
    virtual void prepare(
        const QUuid &owner, const QImage &image, QWidget *presenting, std::function<void(const Readiness &)> done)
        = 0;
    // Gives up a preparation that `owner` holds (its offer or download panel).
    virtual void cancelPreparation(const QUuid &owner) = 0;
    // Starts writing a note about the picture; `done` runs once unless the answered stop is called
    // first. The stop may be called after the run has ended.
    virtual std::function<void()> write(const QImage &image, std::function<void(const Written &)> done) = 0;
    // The folder a missing recognition program belongs in, named by its message.
    virtual QString runtimeFolder() const { return {}; }
};

// The search controller readies the model; the program's recogniser writes with the model store's folder.
class SearchNoteWriterBackend : public QObject, public NoteWriterBackend
{
    Q_OBJECT

public:
    SearchNoteWriterBackend(ScreenshotSearchController *search, std::function<LocalScreenshotRecognizer &()> recognizer,
        std::function<QString()> modelDirectory, QObject *parent = nullptr);

    void prepare(const QUuid &owner, const QImage &image, QWidget *presenting,
        std::function<void(const Readiness &)> done) override;
    void cancelPreparation(const QUuid &owner) override;
    std::function<void()> write(const QImage &image, std::function<void(const Written &)> done) override;
    QString runtimeFolder() const override;

private:
    QPointer<ScreenshotSearchController> m_search;
    std::function<LocalScreenshotRecognizer &()> m_recognizer;
    std::function<QString()> m_modelDirectory;
};
