#include "Framewright/StandIns/StandInCapture.h"

#include "Framewright/Capture/PanelConcealer.h"
#include "Framewright/Capture/ScreenContentList.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "Platform/Capture/ScreenGrabber.h"

#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include <QCoreApplication>

namespace {

QString modeName(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::capture:
        return QStringLiteral("capture");
    case SelectionMode::text:
        return QStringLiteral("text");
    case SelectionMode::pin:
        return QStringLiteral("pin");
    case SelectionMode::timer:
        return QStringLiteral("timer");
    case SelectionMode::record:
        return QStringLiteral("record");
    case SelectionMode::scroll:
        return QStringLiteral("scroll");
    }
    return {};
}

QString afterDescription(const std::optional<AfterCaptureSettings> &after)
{
    if (!after)
        return QStringLiteral("stored");
    QStringList parts;
    if (after->quickAccess)
        parts << QStringLiteral("quickAccess");
    if (after->copy)
        parts << QStringLiteral("copy");
    if (after->save)
        parts << QStringLiteral("save");
    if (after->open)
        parts << QStringLiteral("open");
    if (after->pin)
        parts << QStringLiteral("pin");
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QLatin1Char('+'));
}

} // namespace

namespace {

class OneDisplaySource : public ShareableContentSource
{
public:
    CaptureResult<ShareableContent> fetch() override
    {
        ScreenDescription display;
        display.displayID = 1;
        display.name = QStringLiteral("stand-in");
        display.geometry = QRect(0, 0, 1920, 1080);
        display.nativeGeometry = display.geometry;
        display.frame = QRectF(display.geometry);
        display.primary = true;
        ShareableContent content;
        content.displays.append(display);
        return content;
    }
};

class JournalingGrabber : public ScreenGrabber
{
public:
    explicit JournalingGrabber(StandInJournal &journal) : m_journal(journal) { }

    GrabResult grabArea(const QRect &area, bool) override
    {
        if (area.size() == QSize(2, 2))
            m_journal.record(QStringLiteral("capture.warmUp"));
        return GrabResult::failure(GrabError::Failed);
    }
    QList<GrabResult> grabAreasTogether(const QList<QRect> &areas, bool) override
    {
        return QList<GrabResult>(areas.size(), GrabResult::failure(GrabError::Failed));
    }
    GrabResult grabWindow(quint32, bool) override { return GrabResult::failure(GrabError::WindowGone); }
    GrabResult grabDesktopBackground(const QRect &) override { return GrabResult::failure(GrabError::NoBackground); }
    std::optional<QRect> windowFrame(quint32) override { return std::nullopt; }

private:
    StandInJournal &m_journal;
};

} // namespace

std::unique_ptr<CaptureService> makeStandInCaptureService(StandInJournal &journal)
{
    CaptureService::Environment environment;
    environment.grabber = std::make_shared<JournalingGrabber>(journal);
    // The service holds its content list without owning it; the application keeps it.
    environment.contents
        = new ScreenContentList(std::make_shared<OneDisplaySource>(), {}, QCoreApplication::instance());
    environment.concealer = std::make_shared<PanelConcealer>(environment.grabber);
    return std::make_unique<CaptureService>(environment);
}

void StandInCaptureFlows::captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after)
{
    m_journal.record(
        QStringLiteral("flows.captureArea %1 snap=%2 after=%3")
            .arg(modeName(mode), snap ? QStringLiteral("1") : QStringLiteral("0"), afterDescription(after)));
}

void StandInCaptureFlows::capturePreviousArea()
{
    m_journal.record(QStringLiteral("flows.capturePreviousArea"));
}

std::optional<CaptureRegion> StandInCaptureFlows::previousRegion() const
{
    return previousArea ? previousArea->availableRegion(ScreenHelpers::displays()) : std::nullopt;
}

void StandInCaptureFlows::captureFullScreen(int timerSeconds)
{
    m_journal.record(timerSeconds <= 0 ? QStringLiteral("flows.captureFullScreen")
                                       : QStringLiteral("flows.captureFullScreen timer=%1").arg(timerSeconds));
}

void StandInCaptureFlows::chooseWindow(int timerSeconds, std::function<void()> onEnd)
{
    m_journal.record(QStringLiteral("flows.chooseWindow timer=%1").arg(timerSeconds));
    if (onEnd)
        onEnd();
}

void StandInCaptureFlows::startTimerCapture(int seconds)
{
    m_journal.record(QStringLiteral("flows.startTimerCapture %1").arg(seconds));
}

void StandInCaptureFlows::startRecording()
{
    m_journal.record(QStringLiteral("flows.startRecording"));
}

void StandInCaptureFlows::startScrolling()
{
    m_journal.record(QStringLiteral("flows.startScrolling"));
}

void StandInCaptureFlows::showCaptureBar()
{
    m_journal.record(QStringLiteral("flows.showCaptureBar"));
}

void StandInDesktopController::hideIconsForCapture(std::function<bool()>, std::function<void()> done)
{
    m_journal.record(QStringLiteral("desktop.hideIconsForCapture"));
    if (done)
        done();
}

void StandInDesktopController::prepare(std::function<void()> done)
{
    m_journal.record(QStringLiteral("desktop.prepare"));
    if (done)
        done();
}

void StandInDesktopController::removeCovers()
{
    m_journal.record(QStringLiteral("desktop.removeCovers"));
}

void StandInDesktopController::stopCaptureWatch()
{
    m_journal.record(QStringLiteral("desktop.stopCaptureWatch"));
}

void StandInDesktopController::toggle()
{
    hiddenByUser = !hiddenByUser;
    m_journal.record(QStringLiteral("desktop.toggle"));
}

void StandInDesktopController::waitUntilCovered(std::function<void()> done)
{
    if (done)
        done();
}
