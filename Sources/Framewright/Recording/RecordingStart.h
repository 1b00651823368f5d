#pragma once

#include "Framewright/Recording/RecordBarPreviews.h"
#include "Framewright/Recording/RecordingControlsParts.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Settings/RecordingArea.h"

#include "Framewright/Services/CaptureStart.h"

#include <functional>
#include <memory>
#include <optional>

class CaptureGate;
class OverlaySelectionController;
class PreferencesStore;
class RecordingDelivery;
class RecordingInputs;
class RecordingTake;

// The Record Screen action while no take runs: the recording selection (starting from the last
// recorded area when the user asks for it), then a take of the chosen area in the chosen format,
// whose finished file goes to the recording delivery. Holds the capture gate while the selection is
// up; from then on the take's isActive marks the capture as running. GUI thread.
class RecordingStart : public CaptureStart
{
    Q_OBJECT

public:
    // The preference that keeps the last recorded area.
    static inline const QString lastRegionKey = RecordingArea::key();
    // The stored area of the last take, when its display is still connected.
    static std::optional<CaptureRegion> storedRegion(const PreferencesStore &preferences);
    // Remembers the area of a take; none is kept as JSON null, and an area JSON cannot carry
    // (a number that is not finite) clears what was kept.
    static void storeRegion(PreferencesStore &preferences, const std::optional<CaptureRegion> &region);

    struct Collaborators
    {
        CaptureGate &gate;
        OverlaySelectionController &selection;
        PreferencesStore &preferences;
        RecordingDelivery &delivery;
        RecordingTake &take;
    };

    // The record bar of each recording selection; without it the selection shows its plain confirm bar.
    struct RecordBars
    {
        RecordingControlsParts parts;
        // Shared with whoever else uses them (the settings window's form uses the same inputs).
        std::shared_ptr<RecordingInputs> inputs;
        std::shared_ptr<RecordBarPreviews> previews;
        // The settings window at its Recording pane.
        std::function<void()> openRecordingSettings;
        // The take adopts the live camera bubble; without it the bubble ends when the take starts.
        std::function<void(std::unique_ptr<LiveCameraBubble>)> handBubbleToTake;
    };

    explicit RecordingStart(Collaborators collaborators, QObject *parent = nullptr);
    ~RecordingStart() override;

    void setRecordBars(std::unique_ptr<RecordBars> bars);

    void startRecording();
    void start() override { startRecording(); }

private:
    std::optional<CaptureRegion> lastRegion() const;

    // Ends the selection for a window that would open under it (the settings, a permission window),
    // keeping the area drawn so far for the next recording selection.
    void endSelection();

    Collaborators m_with;
    std::unique_ptr<RecordBars> m_bars;
    std::optional<CaptureRegion> m_interruptedRegion;
};
