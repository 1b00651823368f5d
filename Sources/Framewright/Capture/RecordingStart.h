#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <QObject>

#include <optional>

class CaptureGate;
class OverlaySelectionController;
class PreferencesStore;
class RecordingDelivery;
class RecordingTake;

// The Record Screen action while no take runs: the recording selection (starting from the last
// recorded area when the user asks for it), then a take of the chosen area in the chosen format,
// whose finished file goes to the recording delivery. Holds the capture gate while the selection is
// up; from then on the take's isActive marks the capture as running. GUI thread.
class RecordingStart : public QObject
{
    Q_OBJECT

public:
    // The preference that keeps the last recorded area.
    static inline const QString lastRegionKey = QStringLiteral("lastRecordingRegion");

    struct Collaborators
    {
        CaptureGate &gate;
        OverlaySelectionController &selection;
        PreferencesStore &preferences;
        RecordingDelivery &delivery;
        RecordingTake &take;
    };

    explicit RecordingStart(Collaborators collaborators, QObject *parent = nullptr);

    void startRecording();

private:
    std::optional<CaptureRegion> lastRegion() const;

    Collaborators m_with;
};
