#pragma once

#include "Framewright/Services/SelectionController.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

struct AfterCaptureSettings;
class AppEnvironment;
class CaptureErrorPresenter;
class CaptureGate;
class CaptureService;
class DesktopController;
class OverlaySelectionController;
class PreferencesStore;
class PreviousCaptureArea;
class ScreenshotDelivery;
class QWidget;

// The still-capture flows that end in an area of one display: an area chosen on the overlay, the
// previous area again, and the whole display under the pointer. Each holds a capture session
// while it holds the screen, takes the still (the frozen piece of the overlay's still, or a fresh
// capture once the desktop covers are up) and hands it to the delivery. The window flows, the
// self-timer and the recording and scrolling starts choose their areas and deliver through these.
// GUI thread.
class AreaCaptureFlows : public QObject
{
    Q_OBJECT

public:
    // What the flows work with; all of it outlives the flows.
    struct Collaborators
    {
        CaptureGate &gate;
        OverlaySelectionController &selection;
        CaptureService &capture;
        DesktopController &desktop;
        const PreferencesStore &preferences;
        PreviousCaptureArea &previousArea;
        CaptureErrorPresenter &errors;
        AppEnvironment &environment; // notices
    };

    AreaCaptureFlows(
        Collaborators collaborators, std::unique_ptr<ScreenshotDelivery> delivery, QObject *parent = nullptr);
    ~AreaCaptureFlows() override;

    ScreenshotDelivery &delivery() const { return *m_delivery; }

    // after replaces the stored after-capture settings of screenshots when given.
    void captureArea(SelectionMode mode, bool snap, const std::optional<AfterCaptureSettings> &after);
    void capturePreviousArea();
    // The remembered previous area while it still fits a connected display: what Capture Previous
    // Area would take now.
    std::optional<CaptureRegion> previousRegion() const;
    // The display under the pointer, at once.
    void captureFullScreen();

    // One area selection under a capture session; the completion runs only with a confirmed region,
    // `cancelled` otherwise.
    void choose(SelectionMode mode, bool snap, std::function<QWidget *()> accessory,
        std::function<void(const CaptureRegion &)> completion, std::function<void()> cancelled = {});
    // A fresh capture of the region once the desktop covers are up, then the delivery; the session
    // is held until the image is delivered or the failure reported.
    void captureImage(const CaptureRegion &region, SelectionMode mode, std::optional<LibraryCaptureSource> source,
        const std::optional<AfterCaptureSettings> &after, bool requireExactRegion);

private:
    void notice(const QString &title, const QString &message);

    Collaborators m_with;
    std::unique_ptr<ScreenshotDelivery> m_delivery;
};
