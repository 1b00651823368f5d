/*
 * Carries a recording from the choice of an area to a running take. startRecording opens a gate
 * session and hands the selection a starting area from lastRegion. The rest happens in the
 * selection's callback, which ends the session, stores the area and begins the take with a second
 * callback that passes the finished file on. Both callbacks may run after this object or the
 * delivery is gone, so they hold QPointers.
 */
#include "Framewright/Capture/RecordingStart.h"

#include "Framewright/App/CaptureGate.h"
#include "Framewright/Capture/RecordingDelivery.h"
#include "Framewright/Recording/RecordingOptions.h"
#include "Framewright/Recording/RecordingTake.h"
#include "Framewright/Selection/SelectionController.h"
#include "Framewright/Selection/SelectionWindow.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/RecordingSettings.h"

#include <QPointer>

RecordingStart::RecordingStart(Collaborators collaborators, QObject *parent) : QObject(parent), m_with(collaborators)
{ }

std::optional<CaptureRegion> RecordingStart::lastRegion() const
{
    const QVariant stored = m_with.preferences.value(lastRegionKey);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const std::optional<CaptureRegion> region = CaptureRegion::fromJson(stored.toByteArray());
    if (!region)
        return std::nullopt;
    // An area on a display that is no longer connected is not offered; the stored value stays, so
    // it counts again once that display ID is back.
    for (const DisplayGeometry &display : ScreenHelpers::displays()) {
        if (display.displayID == region->displayID)
            return region;
    }
    return std::nullopt;
}

void RecordingStart::startRecording()
{
    const RecordingSettings settings(m_with.preferences.completeView());
    auto busy = std::make_shared<CaptureGate::Session>(m_with.gate.begin());
    const std::optional<CaptureRegion> startingWith = settings.rememberArea ? lastRegion() : std::nullopt;
    QPointer<RecordingStart> self(this);
    m_with.selection.selectRecording(startingWith, nullptr, [self, busy](std::optional<RecordingChoice> choice) {
        // Ends the session before the checks, so that a cancelled selection releases the gate too.
        busy->end();
        if (!self || !choice)
            return;
        Collaborators &with = self->m_with;
        // Stored whether or not rememberArea is on, so turning it on later starts from this area.
        if (const std::optional<QByteArray> json = choice->region.toJson())
            with.preferences.set(lastRegionKey, *json);
        if (with.take.isActive())
            return;
        // Reads the settings again, since they may have changed while the selection was up.
        const RecordingOptions options(RecordingSettings(with.preferences.completeView()), choice->format);
        const QPointer<RecordingDelivery> delivery(&with.delivery);
        const CaptureRegion region = choice->region;
        with.take.begin(region, options,
            [delivery, region](const QString &path, const QDateTime &startedAt, const std::optional<CaptureApp> &app,
                std::function<void(bool)> answer) {
                // With no delivery left the file stays where it is, and false tells the take so.
                if (!delivery) {
                    answer(false);
                    return;
                }
                delivery->deliver(path, region, app, startedAt, std::move(answer));
            });
    });
}
