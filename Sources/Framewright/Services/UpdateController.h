#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// The one update state of the application.
class UpdateController
{
public:
    enum class Stage { idle, checking, available, downloading, ready, installing };

    struct State
    {
        Stage stage = Stage::idle;
        QString version; // the display version of the offered update (available … installing)
        qint64 received = 0; // downloading
        qint64 expected = 0; // downloading
    };

    // What the shell reads of the release notes of the offered update.
    struct Notes
    {
        QString version;
        int newFeatureCount = 0;
    };

    virtual ~UpdateController() = default;

    virtual State state() const = 0;
    virtual std::optional<Notes> notes() const = 0;
    // Called on every change of the state.
    virtual void setOnChange(std::function<void()> onChange) = 0;

    // The user's request to check; shows the update window when an update is already known.
    virtual void checkForUpdates() = 0;
    // The user's request to install the offered update.
    virtual void installNow() = 0;
    // Creates and starts the updater once.
    virtual void start() = 0;

    // Whether this install updates itself; false for a distribution's package or a build tree, where
    // "Updates come from your package manager" and no request is ever made.
    virtual bool updatesItself() const { return true; }
    // What every window that speaks of updates says of a copy that does not update itself (the About
    // pane, the answer to Check for Updates), in the same words.
    static QString packageManagerText()
    {
        return QStringLiteral(
            "This copy of Lumatrope is updated with the rest of your system, by its package manager.");
    }
    // How the program quits through its normal path; answers false when the quit was refused (a
    // recording runs). An installed update quits and relaunches through it.
    virtual void setQuit(std::function<bool()> quit) { (void)quit; }

    // The moment of the last finished check (invalid before the first) and whether it failed.
    virtual QDateTime lastCheck() const { return {}; }
    virtual bool lastCheckFailed() const { return false; }
    // The user's two switches; without an updater both read true and changing them does nothing.
    virtual bool automaticallyChecks() const { return true; }
    virtual void setAutomaticallyChecks(bool on) { (void)on; }
    virtual bool automaticallyDownloads() const { return true; }
    virtual void setAutomaticallyDownloads(bool on) { (void)on; }
    // Calls `observer` after every change of the state, the last check or a switch, for as long as
    // `context` lives; the shell's one listener (setOnChange) stays as it is.
    virtual void observe(QObject *context, std::function<void()> observer)
    {
        (void)context;
        (void)observer;
    }
};
