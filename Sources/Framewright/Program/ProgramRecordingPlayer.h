#pragma once

#include "Framewright/Editor/MediaViewerSet.h"
#include "Framewright/QuickAccess/QuickAccessRecordingPlayer.h"

#include <QObject>

class LibraryController;

// A recording opened from its card plays at once in the program's media viewer.
class ProgramRecordingPlayer : public QObject, public QuickAccessRecordingPlayer
{
public:
    ProgramRecordingPlayer(MediaViewerSet &viewers, LibraryController &library, QObject *parent = nullptr)
        : QObject(parent), m_viewers(viewers), m_library(library)
    { }

    void play(const LibraryItem &item) override { m_viewers.show(item, m_library, true); }

private:
    MediaViewerSet &m_viewers;
    LibraryController &m_library;
};
