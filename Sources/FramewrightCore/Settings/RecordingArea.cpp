#include "FramewrightCore/Settings/RecordingArea.h"

#include "FramewrightCore/Settings/StoredValues.h"

namespace RecordingArea {

QString key()
{
    return QStringLiteral("lastRecordingRegion");
}

std::optional<CaptureRegion> stored(const QVariantMap &completeView)
{
    const std::optional<QByteArray> json = StoredValues::data(completeView.value(key()));
    if (!json)
        return std::nullopt;
    return CaptureRegion::fromJson(*json);
}

} // namespace RecordingArea
