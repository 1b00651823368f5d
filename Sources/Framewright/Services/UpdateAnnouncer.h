#pragma once

#include <QDateTime>

#include <functional>

class PreferencesStore;

// Announces found updates and installs ready ones quietly while the user is away.
class UpdateAnnouncer
{
public:
    struct QuietRelaunch
    {
        bool quiet = false;
        bool libraryWasOpen = false;
        bool operator==(const QuietRelaunch &) const = default;
    };

    virtual ~UpdateAnnouncer() = default;

    // Starts announcing; never while isCapturing answers true, and never installs quietly while
    // holdsWork answers true.
    virtual void start(std::function<bool()> isCapturing, std::function<bool()> holdsWork) = 0;

    // Reads and removes the marks of a quiet installation ("UpdateQuietRelaunchAt", a date, and
    // "UpdateQuietRelaunchLibrary", whether the library window was open then). quiet when the date lies
    // less than 600 s from now in either direction. Without a date: (false, false) and nothing removed.
    static QuietRelaunch takeQuietRelaunch(PreferencesStore &preferences, const QDateTime &now);
};
