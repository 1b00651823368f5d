/*
 * Runs a search or a note preparation as a chain of callbacks on the event loop, one holding the
 * panel at a time. Both go through obtainRecognition, which answers with a Choice or a
 * SearchFailure; a search then recognises the picture and opens a result page, or asks for typed
 * words. A step that waits is parked in m_choice, m_pollThen, m_request or m_downloadEnd, and
 * cancel() goes through these places. finishSearch and finishNote clear the waiting state and hide
 * the panel before the caller's callback runs.
 */
#include "Framewright/Search/LocalScreenshotSearchController.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Search/ScreenshotSearchHUD.h"
#include "Framewright/Search/SearchOutcomes.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"
#include "FramewrightSearch/Store/SearchModelStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int fadeMs = 200;
constexpr int outcomeMs = 3000;
// The pace at which a download this controller did not start is looked at.
constexpr int pollMs = 200;

} // namespace

LocalScreenshotSearchController::LocalScreenshotSearchController(std::shared_ptr<SearchEngineSource> engines,
    std::unique_ptr<SearchDesktop> desktop, PreferencesStore &preferences, QObject *parent)
    : ScreenshotSearchController(parent)
    , m_engines(std::move(engines))
    , m_desktop(std::move(desktop))
    , m_preferences(preferences)
{
    // Single shot, since pollDownload starts the timer again itself for as long as the download
    // runs.
    m_poll.setSingleShot(true);
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &LocalScreenshotSearchController::pollDownload);
    // provider() reads the preference at every call, so a signal is enough to make the panel show
    // the newly chosen engine.
    connect(&m_preferences, &PreferencesStore::valuesChanged, this, [this](const QStringList &keys) {
        if (keys.contains(ScreenshotSearchProviders::defaultsKey))
            emit stateChanged();
    });
}

LocalScreenshotSearchController::~LocalScreenshotSearchController()
{
    stopObservingPresenter();
    if (m_request)
        m_request->cancel();
    // Cut before the store is cancelled, so that an ending reported from within that call cannot
    // run a continuation on a controller being destroyed.
    disconnect(m_downloadEnd);
    // The store is shared, so only a download this controller started is stopped with it.
    if (m_ownsDownload)
        store().cancel();
    delete m_panel;
}

ScreenshotSearchProvider LocalScreenshotSearchController::provider() const
{
    return ScreenshotSearchProviders::stored(m_preferences.completeView());
}

HUDPanel *LocalScreenshotSearchController::panel() const
{
    return m_panel;
}

ScreenshotSearchHUD *LocalScreenshotSearchController::hud() const
{
    return m_hud;
}

void LocalScreenshotSearchController::setWords(const QString &words)
{
    if (words == m_words)
        return;
    m_words = words;
    emit stateChanged();
}

// --- Entry points

bool LocalScreenshotSearchController::search(
    const QImage &image, QWidget *presenting, const std::optional<QUuid> &sourceID, std::function<void()> onFinish)
{
    // A refused call changes no state: its onFinish is dropped without being run, and false is all
    // the caller gets.
    if (m_isSearching || m_noteOwner) {
        bringPanelForward();
        return false;
    }
    m_purpose = Purpose::search;
    m_isSearching = true;
    // Remembered so that outcomeChanged goes out only if an old outcome was really removed, and
    // only after the new search's state is in place.
    const bool hadOutcome = m_outcome.has_value();
    m_outcome.reset();
    m_sourceID = sourceID;
    m_image = image;
    m_presenter = presenting;
    if (presenting)
        observePresenter(presenting);
    m_onFinish = std::move(onFinish);
    m_operation = true;
    m_operationCancelled = false;
    emit searchingChanged(true);
    emit stateChanged();
    if (hadOutcome)
        emit outcomeChanged();
    // The task starts on the next turn, as a task would: the caller learns the acceptance first.
    QMetaObject::invokeMethod(this, &LocalScreenshotSearchController::runSearch, Qt::QueuedConnection);
    return true;
}

void LocalScreenshotSearchController::cancel()
{
    // A note sets no m_operation, so taskCancelled() stays false for it. Its poll and its failure
    // handler read this flag instead; a note that waits on someone else's download ends at the
    // next poll, within about 200 ms.
    if (m_noteOwner)
        m_noteStopped = true;
    if (m_operation && !m_operationCancelled) {
        m_operationCancelled = true;
        // The waiting points that a cancelled task leaves at once.
        if (m_request)
            m_request->cancel();
        if (m_pollThen) {
            m_poll.stop();
            // Taken out before it is called, because the call leads to finishSearch, which clears
            // m_pollThen.
            Continuation then = std::exchange(m_pollThen, {});
            then(SearchFailure::cancelled());
        }
    }
    // Does nothing if the steps above have already ended the search, since finishSearch empties
    // m_choice.
    choose(Choice::cancel);
    // While a download of our own runs, neither a question nor the poll is pending, so the store
    // is what has to be stopped.
    if (m_ownsDownload)
        store().cancel();
}

void LocalScreenshotSearchController::cancel(const QUuid &sourceID)
{
    // An empty m_sourceID equals no id, so a search begun without a source is not stopped from
    // here.
    if (m_sourceID == sourceID)
        cancel();
}

bool LocalScreenshotSearchController::isSearching(const std::optional<QUuid> &sourceID) const
{
    // With nullopt this is true only for a running search that was begun without a source.
    return m_isSearching && m_sourceID == sourceID;
}

std::optional<ScreenshotSearchController::Outcome> LocalScreenshotSearchController::outcome(
    const std::optional<QUuid> &sourceID) const
{
    if (m_outcome && m_outcome->sourceID == sourceID)
        return m_outcome;
    return std::nullopt;
}

// The answer may come before this returns: true when the model is ready, false when other work
// holds the panel. Otherwise it comes through finishNote, as true, false or the failure.
void LocalScreenshotSearchController::prepareForNote(
    const QUuid &owner, const QImage &image, QWidget *presenting, std::function<void(const NoteReadiness &)> done)
{
    SearchModelStore &models = store();
    // Tested before the busy check, so a ready model answers true even while a search is running.
    if (models.isInstalled() && !models.isDownloading()) {
        if (done)
            done(true);
        return;
    }
    if (m_isSearching || m_noteOwner) {
        bringPanelForward();
        if (done)
            done(false);
        return;
    }
    m_noteOwner = owner;
    m_noteStopped = false;
    m_purpose = Purpose::note;
    m_image = image;
    m_presenter = presenting;
    m_noteDone = std::move(done);
    emit stateChanged();
    obtainRecognition([this](const Obtained &obtained) {
        if (const Choice *choice = std::get_if<Choice>(&obtained))
            return finishNote(*choice == Choice::download);
        const SearchFailure &failure = std::get<SearchFailure>(obtained);
        // Stopping a note can surface as the failure of the download it cancelled; that counts as
        // a refusal and not as an error.
        if (m_noteStopped)
            return finishNote(false);
        finishNote(failure);
    });
}

void LocalScreenshotSearchController::cancelNote(const QUuid &owner)
{
    if (m_noteOwner == owner)
        cancel();
}

// The pending answer is taken out before it is called, because it may ask the next question
// itself: askForWordsAgain stores a new m_choice from inside the old one.
void LocalScreenshotSearchController::choose(Choice choice)
{
    if (!m_choice)
        return;
    std::function<void(Choice)> answer = std::exchange(m_choice, {});
    answer(choice);
}

void LocalScreenshotSearchController::contentHeightChanged()
{
    // Queued, so that the HUD's refresh(), which calls this, is over before the panel is measured
    // and resized.
    QMetaObject::invokeMethod(this, &LocalScreenshotSearchController::refitPanel, Qt::QueuedConnection);
}

// --- The search task

void LocalScreenshotSearchController::runSearch()
{
    if (!m_operation)
        return;
    // Cancelled before it began: nothing was shown, nothing is to be undone.
    if (taskCancelled())
        return finishSearch();
    obtainRecognition([this](const Obtained &obtained) {
        if (const SearchFailure *failure = std::get_if<SearchFailure>(&obtained))
            return searchFailed(*failure);
        switch (std::get<Choice>(obtained)) {
        case Choice::words:
            return askForWords();
        case Choice::search:
        case Choice::cancel:
            return finishSearch();
        // Here download means that the model is ready, whether it was fetched just now or was
        // there before.
        case Choice::download:
            return recognise();
        }
    });
}

void LocalScreenshotSearchController::recognise()
{
    // The picture survives this: hidePanel drops it only when no search is running.
    hidePanel();
    if (taskCancelled())
        return finishSearch();
    RecognitionRequest *request = m_engines->recognizer().identify(m_image, store().directory());
    // Kept as the mark of the current search; the handler compares its own request with it before
    // using a result.
    m_request = request;
    connect(request, &RecognitionRequest::searchFinished, this,
        [this, request](const RecognitionRequest::SearchResult &result) {
            if (m_request != request)
                return; // a late result of a search that has ended
            m_request = nullptr;
            if (const SearchFailure *failure = std::get_if<SearchFailure>(&result))
                return searchFailed(*failure);
            // Tested before the address is opened, so that a result arriving after a cancel brings
            // up no browser page.
            if (taskCancelled())
                return finishSearch();
            if (!open(std::get<ScreenshotSearchQuery>(result).url(provider())))
                report(SearchOutcomes::browserFailed(m_sourceID));
            finishSearch();
        });
}

void LocalScreenshotSearchController::searchFailed(const SearchFailure &failure)
{
    // A stopped search leaves no outcome, even when the failure that came back is of another kind
    // than a cancellation.
    if (!failure.isCancellation() && !taskCancelled())
        report(SearchOutcomes::forFailure(failure, m_sourceID));
    finishSearch();
}

// Every end of a search comes here, and m_operation lets only the first call through. Outcomes
// must be reported before it, while m_sourceID still names the source. onFinish runs last, when
// all state is cleared, so it may start another search at once.
void LocalScreenshotSearchController::finishSearch()
{
    if (!m_operation)
        return;
    m_operation = false;
    m_operationCancelled = false;
    m_ownsDownload = false;
    disconnect(m_downloadEnd);
    m_poll.stop();
    m_pollThen = {};
    m_choice = {};
    stopObservingPresenter();
    // Cleared before hidePanel: with reduced motion the panel closes within that call, and the
    // picture is let go only if no search is marked as running.
    m_isSearching = false;
    emit searchingChanged(false);
    hidePanel();
    m_sourceID.reset();
    emit stateChanged();
    if (std::function<void()> onFinish = std::exchange(m_onFinish, {}))
        onFinish();
}

// The note's counterpart of finishSearch. It has no presenter to stop observing and reports no
// outcome: the result goes to `done` alone, which is taken out first and so runs once at most.
void LocalScreenshotSearchController::finishNote(const NoteReadiness &readiness)
{
    m_noteOwner.reset();
    m_noteStopped = false;
    m_ownsDownload = false;
    disconnect(m_downloadEnd);
    m_poll.stop();
    m_pollThen = {};
    m_choice = {};
    hidePanel();
    emit stateChanged();
    if (std::function<void(const NoteReadiness &)> done = std::exchange(m_noteDone, {}))
        done(readiness);
}

// --- Model preparation

void LocalScreenshotSearchController::obtainRecognition(Continuation then)
{
    // What is missing is said first: a model downloaded for an engine that is not there would not run.
    if (!m_engines->recognizer().hasEngine())
        return then(SearchFailure::of(LocalSearchError::missingRuntime));
    SearchModelStore &models = store();
    // Three ways lead on from here: no model and no download gives the offer, a download already
    // running is waited for, and an installed model goes straight on.
    if (!models.isInstalled() && !models.isDownloading()) {
        show(Stage::offer);
        ask([this, then](Choice choice) {
            if (choice != Choice::download)
                return then(choice);
            if (taskCancelled())
                return then(SearchFailure::cancelled());
            show(Stage::download);
            m_ownsDownload = true;
            SearchModelStore &current = store();
            disconnect(m_downloadEnd);
            // Connected before download() is called, so that an ending reported from within that
            // call is heard too.
            m_downloadEnd = connect(&current, &SearchModelStore::downloadEnded, this,
                [this, then](const std::optional<SearchFailure> &failure) {
                    disconnect(m_downloadEnd);
                    if (failure)
                        return then(*failure); // the caller's clean-up clears ownsDownload
                    // Given up before going on, so that a cancel() during recognition leaves the
                    // store alone.
                    m_ownsDownload = false;
                    then(Choice::download);
                });
            switch (current.download()) {
            case SearchModelStore::DownloadStart::started:
                return;
            case SearchModelStore::DownloadStart::alreadyInstalled:
                disconnect(m_downloadEnd);
                m_ownsDownload = false;
                return then(Choice::download);
            // Another download holds the store. It is only watched by polling, and as
            // m_ownsDownload is false, cancel() does not stop it.
            case SearchModelStore::DownloadStart::busy:
                disconnect(m_downloadEnd);
                m_ownsDownload = false;
                return waitForDownload(then);
            }
        });
        return;
    }
    if (models.isDownloading())
        return waitForDownload(std::move(then));
    then(Choice::download);
}

void LocalScreenshotSearchController::waitForDownload(Continuation then)
{
    show(Stage::download);
    if (taskCancelled())
        return then(SearchFailure::cancelled());
    m_pollThen = std::move(then);
    // The first look is taken at once, so a download that has just ended is answered without
    // waiting for the timer.
    pollDownload();
}

void LocalScreenshotSearchController::pollDownload()
{
    if (!m_pollThen)
        return;
    if (store().isDownloading() && !m_noteStopped) {
        m_poll.start();
        return;
    }
    // Moved to a local first: the continuation can reach finishSearch or finishNote, and clearing
    // m_pollThen there would otherwise destroy the function while it runs.
    Continuation then = std::exchange(m_pollThen, {});
    if (m_noteStopped)
        return then(Choice::cancel);
    // The poll sees that the download has stopped but not why, so an installed model counts as
    // success and anything else as a failed download.
    if (store().isInstalled())
        return then(Choice::download);
    then(SearchFailure::of(LocalSearchError::download));
}

void LocalScreenshotSearchController::askForWords()
{
    // Cleared before the step is shown, so that the field opens empty and without an old problem
    // line.
    m_words.clear();
    m_wordsProblem.reset();
    emit stateChanged();
    show(Stage::words);
    askForWordsAgain();
}

// Each answer uses up m_choice, so a refused attempt has to ask anew. The round ends when the
// browser has opened or when the answer is anything but Choice::search.
void LocalScreenshotSearchController::askForWordsAgain()
{
    ask([this](Choice choice) {
        if (choice != Choice::search)
            return finishSearch();
        const std::optional<ScreenshotSearchQuery> query = ScreenshotSearchQuery::validating(m_words);
        if (!query) {
            m_wordsProblem = SearchOutcomes::wordsRefused();
        } else if (open(query->url(provider()))) {
            return finishSearch();
        } else {
            m_wordsProblem = SearchOutcomes::browserNotOpened();
        }
        // Typed words never leave an outcome: the step stays open with its problem line.
        emit stateChanged();
        askForWordsAgain();
    });
}

// Parks the question until choose() answers it. A search that is already cancelled gets
// Choice::cancel at once and leaves no question pending.
void LocalScreenshotSearchController::ask(std::function<void(Choice)> answer)
{
    if (taskCancelled())
        return answer(Choice::cancel);
    m_choice = std::move(answer);
}

bool LocalScreenshotSearchController::open(const QUrl &url) const
{
    return m_desktop->openUrl(url);
}

// --- The panel

QString LocalScreenshotSearchController::panelTitle(Purpose purpose)
{
    return purpose == Purpose::note ? QStringLiteral("Write a note with AI") : QStringLiteral("Search this");
}

void LocalScreenshotSearchController::show(Stage stage)
{
    // Set before a new HUD is made, so that the refresh in its constructor already draws the right
    // stage.
    if (stage != m_stage) {
        m_stage = stage;
        emit stateChanged();
    }
    if (m_panel) {
        m_panel->setWindowTitle(panelTitle(m_purpose));
        m_panel->showAndFocus();
        return;
    }
    m_hud = new ScreenshotSearchHUD(*this);
    auto *panel = new HUDPanel(m_hud, HUDPanel::floating);
    panel->setAcceptsFocus(true);
    panel->setWindowTitle(panelTitle(m_purpose));
    QPointer<LocalScreenshotSearchController> self(this);
    panel->onEscape = [self] {
        if (self)
            self->cancel();
    };
    QPointer<ScreenshotSearchHUD> hud = m_hud;
    panel->onKeyDown = [hud](QKeyEvent *event) { return hud && hud->handleKey(event); };
    m_panel = panel;

    // The centre is fixed once, when the panel opens; later refits start from this point even if
    // the window has moved since.
    if (m_presenter && m_presenter->window()->isVisible()) {
        m_panelCenter = m_presenter->window()->frameGeometry().center();
    } else {
        QScreen *screen = ScreenHelpers::pointerScreen();
        m_panelCenter = screen ? screen->availableGeometry().center() : QPoint();
    }
    // Sized and placed before it is shown, so that the panel does not appear elsewhere and jump.
    refitPanel();

    const bool still = reduceMotion();
    panel->setWindowOpacity(still ? 1.0 : 0.0);
    panel->showAndFocus();
    if (!still) {
        auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(fadeMs);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void LocalScreenshotSearchController::refitPanel()
{
    // A queued refit can arrive after hidePanel has let the panel go; there is nothing left to
    // place then.
    if (!m_panel || !m_panelCenter || !m_panel->rootView())
        return;
    const QSize size = m_panel->fittingSize();
    QScreen *screen = m_presenter ? m_presenter->window()->screen() : nullptr;
    // Without a presenter's screen, the one that holds the centre is taken, and failing that the
    // one under the pointer.
    if (!screen) {
        for (QScreen *candidate : QGuiApplication::screens()) {
            if (candidate->geometry().contains(*m_panelCenter)) {
                screen = candidate;
                break;
            }
        }
    }
    if (!screen)
        screen = ScreenHelpers::pointerScreen();
    // The whole window, its shadow's room too, stays on the usable screen: beside a stack of cards at
    // the screen's edge the panel is pushed in rather than hung over the edge.
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    m_panel->setGeometry(QRect(SearchOutcomes::panelOrigin(area, *m_panelCenter, size), size));
}

void LocalScreenshotSearchController::hidePanel()
{
    if (!m_panel)
        return;
    // Let go of before the fade: a show() during those 200 ms builds a new panel instead of
    // reviving the one on its way out.
    HUDPanel *panel = m_panel;
    m_panel = nullptr;
    m_hud = nullptr;
    m_panelCenter.reset();
    // Keys pressed during the fade must no longer reach the controller, which may be busy with the
    // next task.
    panel->onEscape = {};
    panel->onKeyDown = {};
    // A fading panel is no longer m_panel, so the destructor does not delete it and it can outlive
    // the controller.
    QPointer<LocalScreenshotSearchController> self(this);
    const auto closed = [self, panel] {
        panel->hide();
        panel->deleteLater();
        if (!self)
            return;
        // The keyboard goes back to the window that asked, as it would when any dialog closes.
        if (self->m_presenter && self->m_presenter->window()->isVisible())
            self->m_presenter->window()->activateWindow();
        // The picture is held until the panel has gone, so that the thumbnail does not turn blank
        // during the fade.
        if (!self->m_isSearching && !self->m_image.isNull()) {
            self->m_image = QImage();
            emit self->stateChanged();
        }
    };
    if (reduceMotion()) {
        closed();
        return;
    }
    auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
    fade->setDuration(fadeMs);
    // With no start value the fade begins at the present opacity, so a panel closed halfway
    // through its opening does not flash to full first.
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, panel, closed);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void LocalScreenshotSearchController::bringPanelForward()
{
    // While the recogniser runs the panel has already been let go, and this does nothing.
    if (m_panel && m_panel->isVisible())
        m_panel->showAndFocus();
}

// --- Outcomes

void LocalScreenshotSearchController::report(const Outcome &outcome)
{
    m_outcome = outcome;
    emit outcomeChanged();
    // Equal outcomes count as the same: a newer, different one is left to its own timer.
    // A precise timer: a coarse one may end the 3 s up to 5 % early.
    QTimer::singleShot(outcomeMs, Qt::PreciseTimer, this, [this, outcome] {
        if (m_outcome == outcome) {
            m_outcome.reset();
            emit outcomeChanged();
        }
    });
}

// --- The presenting window

void LocalScreenshotSearchController::observePresenter(QWidget *presenting)
{
    // The top-level window is watched, since the presenter may be a child widget, which gets no
    // close event when its window closes.
    QWidget *window = presenting->window();
    m_observedWindow = window;
    window->installEventFilter(this);
    // Covers a window that is deleted without a close event, which the event filter would miss.
    m_presenterGone = connect(window, &QObject::destroyed, this, [this] {
        if (m_operation)
            cancel();
    });
}

void LocalScreenshotSearchController::stopObservingPresenter()
{
    disconnect(m_presenterGone);
    // The QPointer is null once the window is destroyed, and a destroyed window needs no filter
    // removed.
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
}

bool LocalScreenshotSearchController::eventFilter(QObject *watched, QEvent *event)
{
    // Only a search observes its window: its closing ends the search, never a note preparation.
    if (watched == m_observedWindow && event->type() == QEvent::Close && m_operation)
        cancel();
    // The close event is only watched and then passed on, so the window still closes as usual.
    return ScreenshotSearchController::eventFilter(watched, event);
}
