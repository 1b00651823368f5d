/*
 * Joins a recording's take to the program's real services: the screen recorder, the question
 * dialog, the mixdown, the GIF maker and the library's export. Most methods pass the call on and
 * put the answer into the form the take's interfaces expect. The dialog also works out its own
 * place, and the export tells the library about a failure before it answers. ProgramTakeParts
 * keeps the set in one object, over an environment, preferences and a library that have to outlive
 * it.
 */
#include "Framewright/Program/ProgramTakeParts.h"

#include "Framewright/Library/LibraryFileCopy.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/QuestionDialog.h"
#include "Framewright/RecordingHUD/TakeControls.h"
#include "Framewright/Services/LibraryController.h"
#include "FramewrightCore/Layout/PopupPlacement.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "Platform/Recording/ScreenRecordingSession.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The gap between the dialog and its anchor, then the room assumed for a title bar and borders. A
// dialog of 400 by 150 is placed as 408 by 186: 4 on each side, 32 above and 4 below.
constexpr int questionGap = 12;
constexpr int questionFrameTop = 32;
constexpr int questionFrameSide = 4;

} // namespace

void ScreenRecordingSessions::prepare()
{
    ScreenRecordingSession::prepare();
}

RecordingSessionSource::Made ScreenRecordingSessions::make(const CaptureRegion &region, const RecordingOptions &options)
{
    ScreenRecordingSession::Created made = ScreenRecordingSession::create(region, options);
    if (auto *error = std::get_if<RecordingError>(&made))
        return *error;
    // The session is the variant's first alternative, and it leaves here as its base type; an
    // error has already been returned above.
    return std::unique_ptr<RecordingSession>(std::move(std::get<0>(made)));
}

bool DialogTakeQuestion::ask(const QString &message, const QString &informativeText, const QString &confirm,
    const QString &cancel, const TakeQuestionPlace &place)
{
    QuestionDialog dialog(message, informativeText, confirm, cancel);
    // Null when there are no controls or they are of another class; the question then stands by
    // the recorded area and nothing is raised.
    auto *controls = qobject_cast<TakeControls *>(place.controls);
    const HUDPanel *pill = controls ? controls->pill() : nullptr;
    const QRect anchor = pill && pill->isVisible() ? pill->frameGeometry() : place.area;
    if (!anchor.isEmpty()) {
        // The size is needed before the dialog is shown, so the layout is settled here first.
        dialog.adjustSize();
        // No screen is found when the anchor's centre falls in a gap between monitors.
        QScreen *screen = QGuiApplication::screenAt(anchor.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The window manager's frame is not known before it maps the window: room for a title bar.
        const QSize framed = dialog.size() + QSize(2 * questionFrameSide, questionFrameTop + questionFrameSide);
        const QRect available = screen ? screen->availableGeometry() : anchor;
        dialog.move(PopupPlacement::besideClearOf(anchor, framed, place.area, available, questionGap).topLeft());
    }
    // Has to come before run(), which does not return until the question is answered.
    if (controls)
        controls->keepAboveDim(&dialog);
    return dialog.run();
}

std::optional<AudioMixdownError> PlatformRecordingProcessing::mixdown(const QString &movie, int channels) const
{
    return AudioMixdown::mixToOneTrack(movie, channels);
}

GIFMaker::Result PlatformRecordingProcessing::makeGIF(const QString &movie, const RecordingSettings &settings) const
{
    return GIFMaker::make(movie, settings);
}

LibraryTakeKeeping::LibraryTakeKeeping(LibraryController &library, const PreferencesStore &preferences)
    : m_library(library), m_preferences(preferences)
{ }

bool LibraryTakeKeeping::namingByContent()
{
    // Read afresh at each call, so a setting changed during the recording counts.
    return GeneralSettings(m_preferences.completeView()).namesByContent;
}

void LibraryTakeKeeping::exportFile(const QString &path, const QDateTime &, const CaptureFileName &name,
    std::function<void(std::optional<QString>)> done)
{
    ExportJob job;
    job.source = path;
    // The suffix is taken from the source in lower case: a file ending in .MP4 is exported with
    // mp4.
    job.fileName = name.fileName(QFileInfo(path).suffix().toLower());
    // Only the last part of the folder's path, for the failure message: /home/me/Exports gives
    // Exports.
    const QString folder = QFileInfo(m_library.exportDirectory()).fileName();
    LibraryController &library = m_library;
    // The callback holds the library and not this object, which may go with its take before the
    // export ends.
    library.exportBatchInBackground({ job }, [&library, folder, done](const ExportResults &results) {
        // An empty list yields a default result without a path, so it is handled as a failure and
        // done is still called.
        const ExportResult result = results.value(0);
        if (!result.path)
            library.reportFailure(LibraryFileCopy::saveFailure(folder, result.error));
        done(result.path);
    });
}

ProgramTakeParts::ProgramTakeParts(DesktopEnvironment &environment, PreferencesStore &preferences,
    LibraryController &library, std::shared_ptr<CaptureAppLookup> lookup, std::shared_ptr<MediaTitleReading> titles,
    const ShortcutStore *shortcuts)
    : screen(environment, preferences, std::move(lookup), shortcuts)
    , processing(std::make_shared<PlatformRecordingProcessing>())
    , keeping(library, preferences)
    , titles(std::move(titles))
{ }
