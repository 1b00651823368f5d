/*
 * Builds the recording side of the program and joins it by signals. The take and the delivery each
 * get a helper object that becomes their child, and the start is built over both. The take leaves
 * in a unique_ptr, while the delivery and the start are given `owner`. The shared controls are
 * made separately, and giveRecordBars brings the two results together at the end.
 */
#include "Framewright/Program/ProgramRecording.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Capture/RecordingDelivery.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Program/ProgramDeliveryParts.h"
#include "Framewright/Program/ProgramTakeParts.h"
#include "Framewright/Recording/DesktopRecordBarPreviews.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "Framewright/Recording/RecordingStart.h"
#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/Services/LibraryController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Desktop/FileManagerReveal.h"

ProgramRecording makeProgramRecording(const ProgramRecordingParts &parts, QObject *owner)
{
    DesktopEnvironment &environment = parts.environment;
    LibraryController &library = parts.library;
    PreferencesStore &preferences = parts.preferences;
    const auto titles = parts.titles;

    // The parts go with the take, which the program hands on; the take tells through its signals.
    auto *takeParts = new ProgramTakeParts(environment, preferences, library, parts.lookup, titles, parts.shortcuts);
    ProgramRecording recording;
    recording.take = std::make_unique<RecordingTake>(RecordingTake::Parts { takeParts->sessions, takeParts->screen,
        takeParts->question, takeParts->processing, takeParts->keeping, *takeParts->titles, {} });
    RecordingTake *take = recording.take.get();
    // The take must exist before it can be a parent. QObject deletes children in its base
    // destructor, so the parts are still there while RecordingTake's own members are destroyed.
    takeParts->setParent(take);
    // The lambda holds its own share of the sound, so the sound lasts at least as long as this
    // connection.
    QObject::connect(
        take, &RecordingTake::play, take, [sound = parts.sound](InterfaceSound::Sound which) { sound->play(which); });
    // The environment is captured by reference here and in the connections below, so it must
    // outlive both the take and the delivery.
    QObject::connect(take, &RecordingTake::alert, take,
        [&environment](const QString &message, const QString &text) { environment.showAlert(message, text); });
    QObject::connect(take, &RecordingTake::permissionNeeded, take,
        [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); });
    QObject::connect(take, &RecordingTake::savedToExportFolder, take,
        [&environment](const QString &path) { environment.notices().showSaved(path); });
    QObject::connect(take, &RecordingTake::notice, take,
        [&environment](const QString &title, const QString &message, const QString &symbol, const QString &actionTitle,
            std::function<void()> action) {
            // Without an action title the notice goes out plain and `action` is dropped; with one,
            // the callback travels along with it.
            if (actionTitle.isEmpty())
                environment.showNotice(title, message, symbol);
            else
                environment.notices().show(title, message, symbol, actionTitle, std::move(action));
        });
    QObject::connect(take, &RecordingTake::reveal, take, [](const QString &path) { FileManagerReveal::reveal(path); });

    auto *deliveryParts = new ProgramDeliveryParts(titles);
    auto *deliver = new RecordingDelivery(
        deliveryParts->media, &deliveryParts->displays, library, parts.quickAccess, preferences, owner);
    // Same order as for the take: the delivery is built from these parts first and then owns them.
    deliveryParts->setParent(deliver);
    QObject::connect(deliver, &RecordingDelivery::alert, deliver,
        [&environment](const QString &message, const QString &text) { environment.showAlert(message, text); });
    QObject::connect(deliver, &RecordingDelivery::savedToExportFolder, deliver,
        [&environment](const QString &path) { environment.notices().showSaved(path); });
    QObject::connect(deliver, &RecordingDelivery::openRequested, deliver,
        [&library](const LibraryItem &item) { library.openMediaPreview(item); });

    // The start works with this very take. Moving recording.take to another unique_ptr later does
    // not move the object, so its address stays good.
    recording.start = new RecordingStart(
        RecordingStart::Collaborators { parts.gate, parts.selection, preferences, *deliver, *recording.take }, owner);
    return recording;
}

ProgramRecordingControls makeProgramRecordingControls(
    DesktopEnvironment &environment, PreferencesStore &preferences, const ShortcutStore &shortcuts)
{
    auto inputs = std::make_shared<RecordingInputs>(preferences, environment.permissionWindows());
    RecordingControlsParts parts { preferences, *inputs, shortcuts, RecordingControlsParts::Devices::system(),
        [] { return PermissionKinds::isGranted(PermissionKind::keystrokes); },
        [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); }, &environment.notices() };
    // Only the pointer is moved, not the inputs it points to, so what `parts` took from *inputs
    // above still holds.
    return { std::move(inputs), std::move(parts) };
}

// Call this while `recording` still holds its take: once the take has been moved out, get() gives
// null and no camera bubble would reach it. `controls` is const, so its parts are copied and its
// inputs shared, and the same controls can serve the settings form as well.
void giveRecordBars(const ProgramRecording &recording, const ProgramRecordingControls &controls,
    DesktopEnvironment &environment, std::function<void()> openRecordingSettings)
{
    auto bars
        = std::make_unique<RecordingStart::RecordBars>(RecordingStart::RecordBars { controls.parts, controls.inputs,
            std::make_shared<DesktopRecordBarPreviews>(
                std::make_unique<SystemRecordBarMachine>(), environment.platform(), &environment.notices()),
            std::move(openRecordingSettings),
            [take = QPointer<RecordingTake>(recording.take.get())](std::unique_ptr<LiveCameraBubble> bubble) {
                // If the take has been deleted by now the QPointer is null, and the bubble is
                // destroyed with the parameter.
                if (take)
                    take->adoptCameraBubble(std::move(bubble));
            } });
    recording.start->setRecordBars(std::move(bars));
}
