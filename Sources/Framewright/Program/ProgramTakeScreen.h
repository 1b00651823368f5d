#pragma once

#include "Framewright/Recording/TakeScreen.h"

#include <memory>

class CaptureAppLookup;
class DesktopEnvironment;
class PreferencesStore;
class ShortcutStore;

// A take's parts on the real desktop: the panel count, the pill and outline of TakeControls, the live
// drawing with the tools it keeps for the next take, and the drawing tools' own panel.
class ProgramTakeScreen : public TakeScreen
{
public:
    ProgramTakeScreen(DesktopEnvironment &environment, PreferencesStore &preferences,
        std::shared_ptr<CaptureAppLookup> lookup, const ShortcutStore *shortcuts);

    std::optional<QRect> area(const CaptureRegion &region) override;
    CaptureAppQuery appForArea(const CaptureRegion &region) override;
    RecordingCountdown *makeCountdown(QObject *parent) override;
    std::unique_ptr<QObject> showControls(
        const QRect &area, const RecordingOptions &options, RecordingTake &take) override;
    std::unique_ptr<LiveDrawingOverlay> showDrawing(
        const QRect &area, const RecordingOptions &options, DrawingCanvas::StillRequest stills) override;
    std::unique_ptr<QWidget> showToolPanel(const QRect &area, RecordingPillModel &model) override;

private:
    DesktopEnvironment &m_environment;
    PreferencesStore &m_preferences;
    std::shared_ptr<CaptureAppLookup> m_lookup;
    const ShortcutStore *m_shortcuts;
};
