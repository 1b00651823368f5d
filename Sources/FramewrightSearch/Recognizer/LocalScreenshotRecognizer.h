#pragma once

#include "FramewrightCore/Search/ScreenshotSearchQuery.h"
#include "FramewrightSearch/Errors/SearchFailure.h"
#include "FramewrightSearch/Layout/ScreenshotText.h"
#include "FramewrightSearch/Runner/RecognitionTurns.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class RecognitionRequest;

// Where the recogniser finds what it needs. The program fills it from its own folders; tests hand in
// a stand-in program and shorter waits.
struct RecognizerSetup
{
    QString program; // llama-mtmd-cli in the search runtime folder; never looked up on PATH
    QString runtimeFolder; // named in the message when the program is missing
    QString temporaryFolder; // the private per-user folder the work folders go into
    QPointer<RecognitionTurns> turns; // shared by every recogniser of the program
    // Makes the text reader of one request; called on a worker thread. Without it no text is found.
    std::function<std::unique_ptr<ScreenshotText>()> makeText;
    std::chrono::milliseconds timeout { std::chrono::seconds(120) };
    std::chrono::milliseconds killDelay { std::chrono::seconds(1) };
    int threads = 0; // 0: from the processors this process may use
};

// The one place Lumatrope asks the local vision-language model something: the search words for a
// screenshot, or a short note about a picture. Blank pictures are refused before anything starts;
// the picture is prepared off the GUI thread in a private work folder, the run waits for the single
// recognition turn, and the answer is read by the capture model's readers. The picture never leaves
// the machine. Lives on the GUI thread.
class LocalScreenshotRecognizer : public QObject
{
    Q_OBJECT
public:
    explicit LocalScreenshotRecognizer(const RecognizerSetup &setup, QObject *parent = nullptr);
    ~LocalScreenshotRecognizer() override;

    // Each request ends with its one signal and then deletes itself; cancel() it to stop early.
    // `modelDirectory` holds the two model files (the model store's directory).
    RecognitionRequest *identify(const QImage &image, const QString &modelDirectory);
    RecognitionRequest *writeNote(const QImage &image, const QString &modelDirectory);

    const RecognizerSetup &setup() const { return m_setup; }
    // Whether the engine program is there to run: an executable file at the absolute path the setup
    // names. Asked before anything is offered for download, which would be of no use without it.
    bool hasEngine() const;

private:
    RecognizerSetup m_setup;
};

class RecognitionRequest : public QObject
{
    Q_OBJECT
public:
    using SearchResult = std::variant<SearchFailure, ScreenshotSearchQuery>;
    using NoteResult = std::variant<std::optional<QString>, SearchFailure>;

    ~RecognitionRequest() override;

    // Stops the request wherever it is: waiting for its turn, running (the program is stopped) or
    // being prepared (its result is dropped). It then ends with the cancel.
    void cancel();

signals:
    void searchFinished(const RecognitionRequest::SearchResult &result);
    void noteFinished(const RecognitionRequest::NoteResult &result);

private:
    friend class LocalScreenshotRecognizer;
    struct Prepared;
    enum class Purpose { search, note };

    RecognitionRequest(const RecognizerSetup &setup, Purpose purpose, QObject *parent);
    void begin(const QImage &image, const QString &modelDirectory);
    void onPrepared(const std::shared_ptr<Prepared> &prepared);
    void onTurn();
    void launch();
    void onRun(const std::variant<QString, SearchFailure> &result);
    void fail(const SearchFailure &failure);
    void succeed(const QString &output);
    void end();

    RecognizerSetup m_setup;
    Purpose m_purpose;
    std::shared_ptr<Prepared> m_prepared;
    QString m_modelDirectory;
    bool m_cancelled = false;
    bool m_preparing = false;
    bool m_waiting = false;
    bool m_holdsTurn = false;
    bool m_done = false;
    RecognitionTurns::Ticket m_ticket = 0;
    QPointer<QObject> m_run;
};
