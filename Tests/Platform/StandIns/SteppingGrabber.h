#pragma once

#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Recording/ScreenRecordingSession.h"

#include <QImage>

#include <atomic>
#include <cmath>

// A screen whose every grab shows a new grey, from any thread. It can hold grabs back (a gate) and run
// out of pictures after a number of grabs, as a screen that stops changing or a failing server would.
// It notes when the first grab began, on a take's own clock: that is a movie's time zero.
class SteppingGrabber : public ScreenGrabber
{
public:
    std::atomic<bool> open { true };
    std::atomic<int> remaining { 1 << 30 };
    std::atomic<int> grabs { 0 };
    std::atomic<qint64> firstGrabNs { -1 };

    GrabResult grabArea(const QRect &area, bool) override
    {
        if (!open.load() || remaining.fetch_sub(1) <= 0)
            return GrabResult::failure(GrabError::Failed);
        if (grabs == 0)
            firstGrabNs = nanoseconds(ScreenRecordingSession::now());
        GrabResult r;
        r.area = area;
        r.image = QImage(area.size(), QImage::Format_RGB32);
        r.image.fill(qRgb(grabs * 8 % 256, 80, 160));
        ++grabs;
        return r;
    }
    QList<GrabResult> grabAreasTogether(const QList<QRect> &, bool) override { return {}; }
    GrabResult grabWindow(quint32, bool) override { return GrabResult::failure(GrabError::Failed); }
    GrabResult grabDesktopBackground(const QRect &) override { return GrabResult::failure(GrabError::Failed); }
    std::optional<QRect> windowFrame(quint32) override { return std::nullopt; }

    static qint64 nanoseconds(MediaTime time) { return qint64(std::llround(time.seconds() * 1e9)); }
};
