#pragma once

#include "Framewright/Program/ProgramTakeScreen.h"
#include "Framewright/Recording/RecordingProcessing.h"
#include "Framewright/Recording/RecordingSessionSource.h"
#include "Framewright/Recording/TakeKeeping.h"
#include "Framewright/Recording/TakeQuestion.h"

#include <QObject>

#include <functional>
#include <memory>

class LibraryController;
class MediaTitleReading;

// The real screen recorder's sessions.
class ScreenRecordingSessions : public RecordingSessionSource
{
public:
    void prepare() override;
    Made make(const CaptureRegion &region, const RecordingOptions &options) override;
};

// The question in the program's own dialog, beside the take's pill and above its dim, out of the
// recorded area: a question the movie caught would stay in it after Keep Recording.
class DialogTakeQuestion : public TakeQuestion
{
public:
    bool ask(const QString &message, const QString &informativeText, const QString &confirm, const QString &cancel,
        const TakeQuestionPlace &place) override;
};

// FFmpeg's mixdown and the GIF maker.
class PlatformRecordingProcessing : public RecordingProcessing
{
public:
    std::optional<AudioMixdownError> mixdown(const QString &movie, int channels) const override;
    GIFMaker::Result makeGIF(const QString &movie, const RecordingSettings &settings) const override;
};

// A file nobody took goes into the library's export folder, named as the user's settings say; a
// failed copy is reported by the library.
class LibraryTakeKeeping : public TakeKeeping
{
public:
    LibraryTakeKeeping(LibraryController &library, const PreferencesStore &preferences);

    bool namingByContent() override;
    void exportFile(const QString &path, const QDateTime &createdAt, const CaptureFileName &name,
        std::function<void(std::optional<QString>)> done) override;

private:
    LibraryController &m_library;
    const PreferencesStore &m_preferences;
};

// What the program's take asks of its surroundings, kept together so that it can go with the take: it
// is made before the take and then becomes the take's child.
class ProgramTakeParts : public QObject
{
    Q_OBJECT

public:
    ProgramTakeParts(DesktopEnvironment &environment, PreferencesStore &preferences, LibraryController &library,
        std::shared_ptr<CaptureAppLookup> lookup, std::shared_ptr<MediaTitleReading> titles,
        const ShortcutStore *shortcuts);

    ScreenRecordingSessions sessions;
    ProgramTakeScreen screen;
    DialogTakeQuestion question;
    std::shared_ptr<const RecordingProcessing> processing;
    LibraryTakeKeeping keeping;
    std::shared_ptr<MediaTitleReading> titles;
};
