/*
 * Carries a recording from choosing an area to handing over the finished file. startRecording
 * holds the capture gate and opens the selection, with a bar model when bars were set. The
 * selection's callback then ends the gate session, closes the bar, stores the area and begins the
 * take, giving it a function that forwards the finished path to the delivery. A selection ended
 * for another window leaves its area in m_interruptedRegion, and the next startRecording uses it
 * up. The callbacks hold guarded pointers, since they can run after the objects they refer to are
 * gone.
 */
#include "Framewright/Recording/RecordingStart.h"

#include "Framewright/Capture/RecordingDelivery.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Permissions/AllowedMicrophone.h"
#include "Framewright/Recording/RecordBarModel.h"
#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/Selection/OverlaySelectionController.h"
#include "Framewright/Selection/SelectionWindow.h"
#include "Framewright/Services/CaptureGate.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/RecordingArea.h"
#include "FramewrightCore/Settings/RecordingSettings.h"
#include "Platform/Recording/RecordingOptions.h"

#include <QPointer>

RecordingStart::RecordingStart(Collaborators collaborators, QObject *parent)
    : CaptureStart(parent), m_with(collaborators)
{ }

RecordingStart::~RecordingStart() = default;

void RecordingStart::setRecordBars(std::unique_ptr<RecordBars> bars)
{
    m_bars = std::move(bars);
}

void RecordingStart::endSelection()
{
    // Without a running selection nothing is touched, so an area saved by an earlier interruption
    // survives a second call.
    if (!m_with.selection.isSelecting())
        return;
    // The area is read while the selection is still up; finishing with no choice then makes the
    // callback start no take.
    m_interruptedRegion = m_with.selection.currentRegion();
    m_with.selection.finish(std::nullopt);
}

std::optional<CaptureRegion> RecordingStart::lastRegion() const
{
    return storedRegion(m_with.preferences);
}

std::optional<CaptureRegion> RecordingStart::storedRegion(const PreferencesStore &preferences)
{
    const std::optional<CaptureRegion> region = RecordingArea::stored(preferences.completeView());
    if (!region)
        return std::nullopt;
    // The area is tied to its display by ID: one stored for display 2 comes back as nothing while
    // only displays 1 and 3 are connected.
    for (const DisplayGeometry &display : ScreenHelpers::displays()) {
        if (display.displayID == region->displayID)
            return region;
    }
    return std::nullopt;
}

void RecordingStart::storeRegion(PreferencesStore &preferences, const std::optional<CaptureRegion> &region)
{
    if (!region) {
        preferences.set(lastRegionKey, QByteArray("null"));
        return;
    }
    if (const std::optional<QByteArray> json = region->toJson())
        preferences.set(lastRegionKey, *json);
    else
        preferences.remove(lastRegionKey);
}

void RecordingStart::startRecording()
{
    const RecordingSettings settings(m_with.preferences.completeView());
    // The selection's callback shares this session, so the gate stays held after startRecording
    // returns, until the callback ends it.
    auto busy = std::make_shared<CaptureGate::Session>(m_with.gate.begin());
    // An area the person drew before a window interrupted the selection comes back whatever the
    // setting: they did not give it up.
    std::optional<CaptureRegion> startingWith = std::exchange(m_interruptedRegion, std::nullopt);
    // An interrupted area wins over the remembered one. With neither, the selection starts without
    // an area.
    if (!startingWith && settings.rememberArea)
        startingWith = lastRegion();
    QPointer<RecordingStart> self(this);
    RecordBarModel *model = nullptr;
    if (m_bars) {
        model = new RecordBarModel(m_bars->parts, m_bars->previews.get(), this);
        // The selection ends first, so that neither the settings nor a permission window opens under it.
        connect(model, &RecordBarModel::openSettingsRequested, this, [this] {
            endSelection();
            if (m_bars && m_bars->openRecordingSettings)
                m_bars->openRecordingSettings();
        });
        connect(model, &RecordBarModel::permissionWindowComing, this, &RecordingStart::endSelection);
    }
    const QPointer<RecordBarModel> bar(model);
    // The encoder's libraries load while the area is chosen, not after the key that starts the take.
    if (!m_with.take.isActive())
        m_with.take.expect();
    m_with.selection.selectRecording(startingWith, model, [self, busy, bar](std::optional<RecordingChoice> choice) {
        busy->end();
        // The live camera bubble outlives the bar: the take records that very window.
        std::unique_ptr<LiveCameraBubble> bubble;
        std::optional<QRect> foldFrom;
        if (bar) {
            // The bubble and the bar's frame are taken only for a real choice, and before close();
            // after a cancelled selection the bar closes with both left in it.
            if (choice) {
                bubble = bar->takeCameraBubble();
                foldFrom = bar->barFrame();
            }
            bar->close();
            bar->deleteLater();
        }
        if (!self || !choice)
            return;
        Collaborators &with = self->m_with;
        // Stored before the check for a running take, so the area is remembered even when no new
        // take can begin.
        storeRegion(with.preferences, choice->region);
        if (with.take.isActive())
            return;
        // If nobody takes the bubble over, it is destroyed when this callback returns.
        if (bubble && self->m_bars && self->m_bars->handBubbleToTake) {
            bubble->setLevel(HUDPanel::floating);
            self->m_bars->handBubbleToTake(std::move(bubble));
        }
        // The pill unfolds from where the bar stood.
        with.take.setFoldFrom(foldFrom);
        // The preferences are read again here because they may have changed while the selection
        // was up; the settings read at the top served only the choice of the starting area.
        const RecordingOptions options(
            RecordingSettings(with.preferences.completeView()), choice->format, &AllowedMicrophone::find);
        const QPointer<RecordingDelivery> delivery(&with.delivery);
        const CaptureRegion region = choice->region;
        with.take.begin(region, options,
            [delivery, region](const QString &path, const QDateTime &startedAt, const std::optional<CaptureApp> &app,
                std::function<void(bool)> answer) {
                // The take waits for an answer before it cleans up, so one must be given here too.
                // False makes the take keep the file itself.
                if (!delivery) {
                    answer(false);
                    return;
                }
                delivery->deliver(path, region, app, startedAt, std::move(answer));
            });
    });
}
