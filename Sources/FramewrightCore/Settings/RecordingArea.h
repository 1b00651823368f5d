#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The area of the last recording, kept under "lastRecordingRegion" as the JSON data of a
// CaptureRegion, so that a recording with "remember area" starts where the last one was.
namespace RecordingArea {

QString key();
// The stored region; none when nothing readable is stored (text, or data that is no region).
std::optional<CaptureRegion> stored(const QVariantMap &completeView);

} // namespace RecordingArea
