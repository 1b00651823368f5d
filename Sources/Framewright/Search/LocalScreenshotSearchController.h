#pragma once

#include "Framewright/Search/SearchDesktop.h"
#include "Framewright/Search/SearchEngineSource.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Search/ScreenshotSearchProvider.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class HUDPanel;
class LocalScreenshotRecognizer;
class PreferencesStore;
class RecognitionRequest;
class SearchModelStore;
class ScreenshotSearchHUD;

// The screenshot search of the program: the picture goes only to the local recogniser, and only the
// search words leave the computer, as the query of the chosen engine's result page in the default
// browser. Owns the floating panel that offers the model download, shows its progress and asks for
// typed words. GUI thread only.
class LocalScreenshotSearchController : public ScreenshotSearchController
{
    Q_OBJECT

public:
    // The engines are shared with the settings and the note writer; the desktop is the controller's own.
    LocalScreenshotSearchController(std::shared_ptr<SearchEngineSource> engines, std::unique_ptr<SearchDesktop> desktop,
        PreferencesStore &preferences, QObject *parent = nullptr);
    ~LocalScreenshotSearchController() override;

    bool search(const QImage &image, QWidget *presenting, const std::optional<QUuid> &sourceID,
        std::function<void()> onFinish = {}) override;
    void cancel() override;
    void cancel(const QUuid &sourceID) override;
    bool isSearching(const std::optional<QUuid> &sourceID) const override;
    bool isSearching() const override { return m_isSearching; }
    std::optional<Outcome> outcome(const std::optional<QUuid> &sourceID) const override;
    void prepareForNote(const QUuid &owner, const QImage &image, QWidget *presenting,
        std::function<void(const NoteReadiness &)> done) override;
    void cancelNote(const QUuid &owner) override;

    // The panel's window title: "Search this" for a search, the AI note button's name for a note.
    static QString panelTitle(Purpose purpose);

    // What the panel shows and answers.
    Stage stage() const { return m_stage; }
    Purpose purpose() const { return m_purpose; }
    std::optional<QUuid> sourceID() const { return m_sourceID; }
    QImage image() const { return m_image; }
    QString words() const { return m_words; }
    void setWords(const QString &words);
    std::optional<QString> wordsProblem() const { return m_wordsProblem; }
    std::optional<Outcome> lastOutcome() const { return m_outcome; }
    // The engine chosen in the preferences, read afresh at every use.
    ScreenshotSearchProvider provider() const;
    SearchModelStore &store() const { return m_engines->modelStore(); }
    bool reduceMotion() const { return m_desktop->reduceMotion(); }

    // Answers the panel's pending question; nothing when none is pending.
    void choose(Choice choice);
    // The panel's content changed height: it is refitted on the next turn of the event loop.
    void contentHeightChanged();

    HUDPanel *panel() const;
    ScreenshotSearchHUD *hud() const;
    bool hasPendingQuestion() const { return bool(m_choice); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Obtained = std::variant<Choice, SearchFailure>;
    using Continuation = std::function<void(const Obtained &)>;

    void runSearch();
    void recognise();
    void searchFailed(const SearchFailure &failure);
    void finishSearch();
    void finishNote(const NoteReadiness &readiness);

    void obtainRecognition(Continuation then);
    void waitForDownload(Continuation then);
    void pollDownload();
    void askForWords();
    void askForWordsAgain();
    void ask(std::function<void(Choice)> answer);
    void show(Stage stage);
    void refitPanel();
    void hidePanel();
    void report(const Outcome &outcome);
    void bringPanelForward();
    bool open(const QUrl &url) const;
    bool taskCancelled() const { return m_operation && m_operationCancelled; }
    void observePresenter(QWidget *presenting);
    void stopObservingPresenter();

    std::shared_ptr<SearchEngineSource> m_engines;
    std::unique_ptr<SearchDesktop> m_desktop;
    PreferencesStore &m_preferences;

    bool m_isSearching = false;
    Stage m_stage = Stage::offer;
    Purpose m_purpose = Purpose::search;
    std::optional<QUuid> m_sourceID;
    QImage m_image;
    QString m_words;
    std::optional<QString> m_wordsProblem;
    std::optional<Outcome> m_outcome;

    bool m_operation = false; // a search task runs
    bool m_operationCancelled = false;
    std::function<void()> m_onFinish;
    std::function<void(Choice)> m_choice;
    QPointer<QWidget> m_presenter;
    QPointer<QWidget> m_observedWindow;
    QMetaObject::Connection m_presenterGone;
    QPointer<HUDPanel> m_panel;
    QPointer<ScreenshotSearchHUD> m_hud;
    std::optional<QPoint> m_panelCenter;
    bool m_ownsDownload = false;
    QMetaObject::Connection m_downloadEnd;
    std::optional<QUuid> m_noteOwner;
    bool m_noteStopped = false;
    std::function<void(const NoteReadiness &)> m_noteDone;
    QPointer<RecognitionRequest> m_request;
    QTimer m_poll;
    Continuation m_pollThen;
};
