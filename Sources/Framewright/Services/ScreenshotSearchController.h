#pragma once

#include "FramewrightSearch/Errors/SearchFailure.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

class QWidget;

// The program-wide web search of a capture and the readying of the local model for AI notes; at
// most one of the two runs at a time. The editor, the library and the quick-access cards start,
// cancel and follow searches through it; the application cancels it when it quits. GUI thread only.
class ScreenshotSearchController : public QObject
{
    Q_OBJECT

public:
    enum class Stage { offer, download, words };
    enum class Purpose { search, note };
    enum class Choice { download, words, search, cancel };

    // The failure of the last search of one capture, kept for 3 s.
    struct Outcome
    {
        std::optional<QUuid> sourceID;
        QString message; // a few words that name what went wrong
        QString shortText; // one or two words for compact controls
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    // How a note preparation ended: ready (true) or declined/cancelled (false), or why it failed.
    using NoteReadiness = std::variant<bool, SearchFailure>;

    using QObject::QObject;
    ~ScreenshotSearchController() override = default;

    // Starts a search of a picture; false (and onFinish never called) while a search or a note
    // preparation runs. onFinish runs exactly once when an accepted search ends, however it ends.
    virtual bool search(const QImage &image, QWidget *presenting, const std::optional<QUuid> &sourceID,
        std::function<void()> onFinish = {})
        = 0;
    // Stops a running search or note preparation and a model download it started.
    virtual void cancel() = 0;
    // Stops the running search only when it is the search of that capture.
    virtual void cancel(const QUuid &sourceID) = 0;
    // Whether a search of that capture runs (no identifier matches a search of a picture without one).
    virtual bool isSearching(const std::optional<QUuid> &sourceID) const = 0;
    virtual bool isSearching() const = 0;
    virtual std::optional<Outcome> outcome(const std::optional<QUuid> &sourceID) const = 0;

    // Makes the model ready for an AI note, offering and downloading it when needed; `done` runs once.
    virtual void prepareForNote(
        const QUuid &owner, const QImage &image, QWidget *presenting, std::function<void(const NoteReadiness &)> done)
        = 0;
    virtual void cancelNote(const QUuid &owner) = 0;

signals:
    void searchingChanged(bool searching);
    // The capture being searched, the stage, purpose, picture, words, problem line or outcome changed.
    void stateChanged();
    void outcomeChanged();
};
