/*
 * Carries a recognition or note request from an image to one result signal, through an outside
 * program that runs in turns. begin queues for a turn and prepares the picture on a pool thread
 * meanwhile; onPrepared and onTurn may come in either order, and the later one launches the
 * program. Its answer comes back through onRun to succeed or fail, which both call end to release
 * the turn and the work folder before they emit, and then delete the request. The flags for
 * preparing, waiting, holding a turn and being cancelled tell each step what is still outstanding.
 */
#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"

#include "FramewrightCore/Search/SearchModelFile.h"
#include "FramewrightCore/Search/WrittenNote.h"
#include "FramewrightSearch/Layout/ScreenshotLayout.h"
#include "FramewrightSearch/Recognizer/RecognizerCommandLine.h"
#include "FramewrightSearch/Runner/LocalSearchProcess.h"
#include "FramewrightSearch/Runner/ThreadCount.h"
#include "FramewrightSearch/Runner/WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

// What the pool thread hands back. It owns the work folder, so the folder lives until the last
// shared pointer to this goes, even when the request is gone before the preparation ends.
struct RecognitionRequest::Prepared
{
    std::unique_ptr<WorkFolder> folder;
    std::optional<SearchFailure> failure;
    QString prompt;
    bool textPage = false;
};

namespace {

// The worker writes the picture under this name and launch passes the same name to the program.
const QString pictureName = QStringLiteral("capture.png");

} // namespace

LocalScreenshotRecognizer::LocalScreenshotRecognizer(const RecognizerSetup &setup, QObject *parent)
    : QObject(parent), m_setup(setup)
{
    // Zero or a negative count asks for the computed number of threads.
    if (m_setup.threads <= 0)
        m_setup.threads = ThreadCount::recognitionThreads();
}

LocalScreenshotRecognizer::~LocalScreenshotRecognizer()
{
    // Requests stop their programs and give back their turns while the setup is still whole.
    qDeleteAll(findChildren<RecognitionRequest *>(Qt::FindDirectChildrenOnly));
}

bool LocalScreenshotRecognizer::hasEngine() const
{
    // begin repeats these tests for each request that gets that far, so a program removed after
    // this call is still noticed.
    const QFileInfo program(m_setup.program);
    return !m_setup.program.isEmpty() && program.isAbsolute() && program.isFile() && program.isExecutable();
}

RecognitionRequest *LocalScreenshotRecognizer::identify(const QImage &image, const QString &modelDirectory)
{
    // The request is a child of the recognizer and deletes itself after its signal, so a caller
    // should not keep the bare pointer beyond that.
    auto *request = new RecognitionRequest(m_setup, RecognitionRequest::Purpose::search, this);
    request->begin(image, modelDirectory);
    return request;
}

RecognitionRequest *LocalScreenshotRecognizer::writeNote(const QImage &image, const QString &modelDirectory)
{
    auto *request = new RecognitionRequest(m_setup, RecognitionRequest::Purpose::note, this);
    request->begin(image, modelDirectory);
    return request;
}

RecognitionRequest::RecognitionRequest(const RecognizerSetup &setup, Purpose purpose, QObject *parent)
    : QObject(parent), m_setup(setup), m_purpose(purpose)
{ }

RecognitionRequest::~RecognitionRequest()
{
    // The run may be null here, and deleting null does nothing. After end both flags below are
    // false, so a finished request does not give its turn back twice.
    delete m_run.data(); // stops the program's whole group before the work folder goes
    if (m_setup.turns) {
        if (m_waiting)
            m_setup.turns->leave(m_ticket);
        if (m_holdsTurn)
            m_setup.turns->give();
    }
}

void RecognitionRequest::begin(const QImage &image, const QString &modelDirectory)
{
    m_modelDirectory = modelDirectory;
    // Queued, so that the signal comes after begin has returned and the caller has had a chance to
    // connect. With the request as context, the call is dropped if the request is deleted first.
    auto failSoon = [this](const SearchFailure &failure) {
        QMetaObject::invokeMethod(
            this, [this, failure] { fail(failure); }, Qt::QueuedConnection);
    };
    auto noNoteSoon = [this] {
        QMetaObject::invokeMethod(
            this, [this] { succeed({}); }, Qt::QueuedConnection);
    };

    // An empty picture gets no note, whether or not the engine is there.
    if (m_purpose == Purpose::note && ScreenshotPixels::hasNothingInIt(image))
        return noNoteSoon();
    const QFileInfo program(m_setup.program);
    if (m_setup.program.isEmpty() || !program.isAbsolute() || !program.isFile() || !program.isExecutable())
        return failSoon(SearchFailure::of(LocalSearchError::missingRuntime));

    if (!m_setup.turns)
        return failSoon(SearchFailure::of(LocalSearchError::engine));
    // The place in the queue is taken now, so that runs keep the order they were asked for however long
    // each picture takes to prepare; a turn that comes early waits for its picture.
    m_preparing = true;
    // Both flags are set before the turn is asked for, so onTurn finds the right state however
    // soon it is called.
    m_waiting = true;
    m_ticket = m_setup.turns->take(this, [this] { onTurn(); });
    // The worker gets copies of what it needs and does not touch the request, which may be deleted
    // while the worker is still busy.
    const Purpose purpose = m_purpose;
    const QString parent = m_setup.temporaryFolder;
    const auto makeText = m_setup.makeText;
    auto *watcher = new QFutureWatcher<std::shared_ptr<Prepared>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<Prepared>>::finished, this, [this, watcher] {
        const std::shared_ptr<Prepared> prepared = watcher->result();
        watcher->deleteLater();
        onPrepared(prepared);
    });
    // Off the GUI thread: scaling a 4K screenshot and finding its text lines takes long enough to show.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [image, purpose, parent, makeText] {
        std::shared_ptr<Prepared> prepared = std::make_shared<Prepared>();
        // A flat picture ends a search before a folder is made. Notes had their own, looser test
        // in begin.
        if (purpose == Purpose::search && ScreenshotPixels::isFlat(image)) {
            prepared->failure = SearchFailure::of(ScreenshotSearchQuery::Invalid::noSubject);
            return prepared;
        }
        prepared->folder = std::make_unique<WorkFolder>(parent);
        if (!prepared->folder->isValid()) {
            prepared->failure = SearchFailure::system(prepared->folder->error());
            prepared->folder.reset();
            return prepared;
        }
        QImage picture = image;
        if (purpose == Purpose::search) {
            std::unique_ptr<ScreenshotText> text = makeText ? makeText() : nullptr;
            // Without a text engine the list of lines is empty. A picture in a page needs 20 lines
            // and a text page 3, so the layout is then a plain picture.
            const ScreenshotLayout layout
                = text ? ScreenshotLayout::read(image, *text) : ScreenshotLayout::read(image, QList<QRectF>());
            std::optional<QString> headline;
            if (layout.kind == ScreenshotLayout::Kind::pictureInPage) {
                // Rounding goes outward, so that no edge pixel is lost: a left edge of 10.4 and a
                // width of 20.2 give pixels 10 to 30. The intersection keeps the crop within the
                // image.
                const QRect crop = layout.picture.toAlignedRect() & image.rect();
                if (!crop.isEmpty()) {
                    picture = image.copy(crop);
                    // Read from the whole screenshot, as the headline stands outside the crop.
                    if (text)
                        headline = ScreenshotLayout::headline(image, layout.picture, *text);
                }
            }
            // Kept beside the prompt because succeed needs it again to decode the answer.
            prepared->textPage = layout.kind == ScreenshotLayout::Kind::text;
            prepared->prompt = prepared->textPage ? RecognizerCommandLine::textPagePrompt()
                                                  : RecognizerCommandLine::picturePrompt(headline);
        }
        if (!ScreenshotPixels::encode(picture, prepared->folder->filePath(pictureName)))
            prepared->failure = SearchFailure::of(LocalSearchError::recognition);
        return prepared;
    }));
}

void RecognitionRequest::onPrepared(const std::shared_ptr<Prepared> &prepared)
{
    m_preparing = false;
    m_prepared = prepared;
    // A cancel outranks a failure found while preparing, so the user who cancelled is not shown an
    // error.
    if (m_cancelled)
        return fail(SearchFailure::cancelled());
    if (prepared->failure)
        return fail(*prepared->failure);
    // Without a turn nothing happens yet; onTurn launches when it comes. A failure above may also
    // arrive while the request still queues, and end then leaves the queue.
    if (m_holdsTurn)
        launch();
}

void RecognitionRequest::onTurn()
{
    m_waiting = false;
    m_holdsTurn = true;
    if (m_cancelled && !m_preparing)
        return fail(SearchFailure::cancelled());
    // A turn that comes before the picture is held, and onPrepared launches with it.
    if (!m_preparing)
        launch();
}

void RecognitionRequest::launch()
{

    // The first two entries are passed on in the list's order, so reordering that list would swap
    // the model files on the command line.
    const QList<SearchModelFile> &files = SearchModelFile::files();
    const QDir models(m_modelDirectory);
    const RecognizerCommandLine::Files paths { models.filePath(files.at(0).name), models.filePath(files.at(1).name),
        m_prepared->folder->filePath(pictureName) };
    LocalSearchProcess::Request run;
    run.program = m_setup.program;
    run.arguments = m_purpose == Purpose::search
        ? RecognizerCommandLine::searchArguments(paths, m_prepared->prompt, m_setup.threads)
        : RecognizerCommandLine::noteArguments(paths, m_setup.threads);
    run.workFolder = m_prepared->folder->path();
    run.timeout = m_setup.timeout;
    run.killDelay = m_setup.killDelay;
    // Called with a turn held and a prepared folder without failure. The process is a child of the
    // request, and m_run lets cancel and the destructor reach it.
    auto *process = new LocalSearchProcess(run, this);
    m_run = process;
    connect(process, &LocalSearchProcess::finished, this, &RecognitionRequest::onRun);
    process->start();
}

void RecognitionRequest::onRun(const std::variant<QString, SearchFailure> &result)
{
    // This runs inside the process's own signal, so the process must not be deleted on the spot.
    if (m_run)
        m_run->deleteLater();
    m_run = nullptr;
    // Tested before the result, so an answer that arrives just after a cancel is dropped.
    if (m_cancelled)
        return fail(SearchFailure::cancelled());
    if (const auto *failure = std::get_if<SearchFailure>(&result))
        return fail(*failure);
    succeed(std::get<QString>(result));
}

void RecognitionRequest::cancel()
{
    // A second cancel, or one after the result, changes nothing.
    if (m_done || m_cancelled)
        return;
    m_cancelled = true;
    // Still queued: the place is given up at once. With the picture ready nothing else is pending,
    // so the request ends here and its signal is emitted within this call.
    if (m_waiting && m_setup.turns) {
        m_setup.turns->leave(m_ticket);
        m_waiting = false;
        if (!m_preparing)
            return fail(SearchFailure::cancelled());
    }
    // A running program is told to stop, and the request ends when onRun hears from it.
    if (auto *process = qobject_cast<LocalSearchProcess *>(m_run.data()))
        process->cancel();
    // While preparing, the picture is dropped when it arrives, and the request ends then.
}

void RecognitionRequest::succeed(const QString &output)
{
    if (m_done)
        return;
    if (m_purpose == Purpose::note) {
        const std::optional<QString> note = WrittenNote::text(output);
        end();
        emit noteFinished(note);
    } else {
        // Decoding has to come before end, which drops m_prepared and with it the text page flag.
        const ScreenshotSearchQuery::DecodeResult decoded
            = ScreenshotSearchQuery::decode(output, m_prepared && m_prepared->textPage);
        // The turn and folder are released before the signal, so a handler that starts another
        // request does not find this one in its way. m_done also turns a cancel from that handler
        // into nothing.
        end();
        if (const auto *query = std::get_if<ScreenshotSearchQuery>(&decoded))
            emit searchFinished(*query);
        else if (const auto *invalid = std::get_if<ScreenshotSearchQuery::Invalid>(&decoded))
            emit searchFinished(SearchFailure::of(*invalid));
        else
            emit searchFinished(
                SearchFailure::decoding(std::get<ScreenshotSearchQuery::DecodingError>(decoded).message));
    }
    deleteLater();
}

void RecognitionRequest::fail(const SearchFailure &failure)
{
    if (m_done)
        return;
    end();
    if (m_purpose == Purpose::note)
        emit noteFinished(failure);
    else
        emit searchFinished(failure);
    // Deferred, because the caller up the stack, such as cancel or onRun, is still inside this
    // object.
    deleteLater();
}

void RecognitionRequest::end()
{
    // Set first, so that any later succeed or fail returns without a second signal.
    m_done = true;
    if (m_waiting && m_setup.turns)
        m_setup.turns->leave(m_ticket);
    m_waiting = false;
    if (m_holdsTurn && m_setup.turns) {
        // Cleared before the turn is given, so that the destructor cannot give it again.
        m_holdsTurn = false;
        m_setup.turns->give();
    }
    m_prepared.reset(); // removes the work folder
}
