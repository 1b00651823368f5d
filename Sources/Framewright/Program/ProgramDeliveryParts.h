#pragma once

#include "Framewright/Capture/CardDisplayChoice.h"
#include "Framewright/Capture/RecordingMediaProbe.h"

#include <QObject>

#include <functional>
#include <memory>

// A recording's text through the program's title reading, its first frame and length through FFmpeg.
class ProgramRecordingMedia : public RecordingMediaProbe
{
public:
    explicit ProgramRecordingMedia(std::shared_ptr<MediaTitleReading> titles);

    QFuture<QStringList> mediaTitleLines(const QString &path) const override;
    QImage firstFrame(const QString &path, int maxPixelSize) const override;
    std::optional<double> duration(const QString &path, LibraryMediaKind kind) const override;

private:
    std::shared_ptr<MediaTitleReading> m_titles;
};

// The region's display while it is connected, else the one under the pointer.
class PointerCardDisplay : public CardDisplayChoice
{
public:
    quint32 cardDisplay(const CaptureRegion &region) override;
};

// What the program's recording delivery asks of its surroundings; made before the delivery, then its
// child.
class ProgramDeliveryParts : public QObject
{
    Q_OBJECT

public:
    explicit ProgramDeliveryParts(std::shared_ptr<MediaTitleReading> titles);

    std::shared_ptr<const RecordingMediaProbe> media;
    PointerCardDisplay displays;
};
