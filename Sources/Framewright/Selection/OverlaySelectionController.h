#pragma once

#include "Framewright/Selection/SelectionTipsPanels.h"
#include "Framewright/Services/SelectionController.h"
#include "Framewright/Services/SelectionMode.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Settings/RecordingOptions.h"
#include "Platform/Screens/ScreenDescription.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class CapturePlatform;
class DisplayStills;
class PreferencesStore;
class SelectionRecordBar;
class SelectionWindow;

// What the recording selection answers: the area, the output kind chosen with it and the record bar's
// frame in global points at that moment.
struct RecordingChoice
{
    CaptureRegion region;
    RecordingFormat format = RecordingFormat::video;
    std::optional<QRectF> barFrame;
};

// Runs one area selection at a time: from a flow's request to the moment the flow receives the chosen
// area of one display, or nothing. Stills of every display are taken first (after the beforeStill hook),
// then one SelectionWindow per display shows its still; the confirmed rectangle becomes a CaptureRegion,
// and in the modes that freeze (capture, text, pin, with the freeze setting on) the matching piece of
// the still is kept for takeFrozenCapture. GUI thread only.
class OverlaySelectionController : public QObject, public SelectionController
{
    Q_OBJECT

public:
    // The stills come from the program's capture service (or another source of stills), which outlives
    // the controller; the screens are the display's, whose `platform` holds the keyboard for the
    // overlays and outlives the controller. Without tips, the tips button opens nothing.
    OverlaySelectionController(DisplayStills &stills, const PreferencesStore &preferences, CapturePlatform &platform,
        std::shared_ptr<const SelectionTipsPanels> tips = {}, QObject *parent = nullptr);
    ~OverlaySelectionController() override;

    // Cancels a running selection (its requester receives nothing), then opens the overlay. The
    // completion runs exactly once: with the region 0.06 s after the windows closed, or at once with
    // nothing when the selection is cancelled or replaced. accessory (when given) makes the widget the
    // confirm bar shows in front in record and scroll modes, once per screen.
    void select(SelectionMode mode, bool snap, std::function<QWidget *()> accessory,
        std::function<void(std::optional<CaptureRegion>)> completion);
    // Record mode with the record bar, never frozen, preselecting an area when its display is connected.
    void selectRecording(const std::optional<CaptureRegion> &startingWith, SelectionRecordBar *bar,
        std::function<void(std::optional<RecordingChoice>)> completion);
    // The frozen piece of the region just confirmed, once; any call clears it.
    std::optional<QImage> takeFrozenCapture(const CaptureRegion &region);
    // Ends the running selection: the windows close and the completion receives the region, if any.
    void finish(const std::optional<CaptureRegion> &region);
    // The area drawn so far in the running selection, as finishing it now would report it; none while
    // no area is drawn.
    std::optional<CaptureRegion> currentRegion() const;

    bool isSelecting() const override { return bool(m_completion) || !m_windows.isEmpty(); }
    void setBeforeStill(BeforeStill beforeStill) override { m_beforeStill = std::move(beforeStill); }

    const QList<SelectionWindow *> &windows() const { return m_windows; }
    SelectionWindow *focusWindow() const;

Q_SIGNALS:
    // The windows of a selection are on screen.
    void presented();

private:
    struct Request
    {
        SelectionMode mode = SelectionMode::capture;
        bool snap = false;
        std::function<QWidget *()> accessory;
        SelectionRecordBar *recordBar = nullptr;
        std::optional<CaptureRegion> preselect;
    };

    void begin(const Request &request, std::function<void(std::optional<CaptureRegion>, RecordingFormat)> completion);
    // Makes one hidden window per screen for the request; present shows them with the stills.
    void prepareWindows(const Request &request);
    void discardPrepared();
    void presentWhenReady(const Request &request, const QHash<quint32, QImage> &stills, const QUuid &token);
    bool preparedForScreens() const;
    void present(const Request &request, const QHash<quint32, QImage> &stills);
    void finish(const QRectF &viewRect, SelectionWindow *window);
    static CaptureRegion regionOf(const QRectF &viewRect, const SelectionWindow &window);
    void giveFocus(SelectionWindow *window);
    void closeTips();
    void showTips(SelectionWindow *window, int page, std::function<void()> start, std::function<void()> closed);

    DisplayStills &m_stillSource;
    const PreferencesStore &m_preferences;
    CapturePlatform &m_platform;
    QList<SelectionWindow *> m_windows;
    struct Prepared
    {
        ScreenDescription screen;
        QPointer<SelectionWindow> window;
    };
    QList<Prepared> m_prepared; // made while the stills are taken, not shown yet
    QPointer<SelectionWindow> m_focusWindow;
    std::function<void(std::optional<CaptureRegion>, RecordingFormat)> m_completion;
    RecordingFormat m_format = RecordingFormat::video;
    std::optional<QRectF> m_barFrame;
    SelectionRecordBar *m_recordBar = nullptr; // the recording selection's bar, until the overlay closes
    QHash<quint32, QImage> m_stills; // frozen stills, kept only in the modes that freeze
    struct FrozenResult
    {
        CaptureRegion region;
        QImage image;
    };
    std::optional<FrozenResult> m_frozenResult;
    QUuid m_stillsToken;
    BeforeStill m_beforeStill;
    std::shared_ptr<const SelectionTipsPanels> m_tips;
    QPointer<QWidget> m_tipsPanel;
    std::function<void()> m_tipsClosed;
};
