#pragma once

#include "Framewright/Selection/PointerStyle.h"
#include "Framewright/Selection/SelectionEditing.h"
#include "Framewright/Selection/SelectionLayers.h"
#include "Framewright/Selection/SelectionTexts.h"
#include "Framewright/Services/SelectionMode.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/RecordingOptions.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ConfirmBar;
class LoupeView;
class PreferencesStore;
class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;
class ScreenMessage;
class SelectionRecordBar;
class SelectionSnapping;
class SizeReadout;
class TipsButtonFrame;

// What the selection view of one screen is made with.
struct SelectionViewSetup
{
    SelectionMode mode = SelectionMode::capture;
    bool snapsByDefault = false;
    bool multipleDisplays = false;
    QWidget *accessory = nullptr; // shown in the confirm bar of record and scroll modes; the view takes it
    SelectionRecordBar *recordBar = nullptr; // record mode of the recording selection
    qreal scale = 1; // the screen's device pixel ratio
    QRectF globalFrame; // the screen in global points (lower-left origin, y upward)
};

// The content of one screen's selection window: shows the screen's still, dimmed outside the area,
// and lets the user draw, move, resize and nudge the area, with the size read-out, the loupe, the
// hint bar, the per-screen message and, in record and scroll modes, the confirm bar. Areas are kept
// in overlay points (origin bottom-left, y upward); OverlaySpace converts at the widget's edge.
class SelectionView : public QWidget
{
    Q_OBJECT

public:
    SelectionView(const QSize &size, const SelectionViewSetup &setup, const PreferencesStore &preferences,
        QWidget *parent = nullptr);
    ~SelectionView() override;

    // Set by the controller.
    std::function<void(const QRectF &, RecordingFormat)> onFinish; // the confirmed area, overlay points
    std::function<void()> onCancel;
    std::function<void()> onBegin; // a new area starts on this screen
    std::function<void()> onStillNeeded;
    std::function<void()> onWantsFocus; // this screen's window should take the keyboard
    // Opens the scrolling-capture tips at a page; start confirms the area, closed runs when they close.
    std::function<void(int page, std::function<void()> start, std::function<void()> closed)> onShowTips;

    SelectionMode mode() const { return m_mode; }
    qreal scale() const { return m_scale; }
    bool multipleDisplays() const { return m_multipleDisplays; }

    // The still of the screen taken before the overlay was shown; painted behind everything.
    void setFrozen(const QImage &still);
    QImage frozen() const { return m_frozen; }
    // Pixels for the loupe and for object snapping.
    void setSnapshot(const QImage &snapshot);
    QImage snapshot() const { return m_snapshot; }

    QRectF currentRect() const { return m_currentRect; }
    // Sets the area (clamped) and renders; used for a preselected area.
    void setArea(const QRectF &area);
    // Clears the area and any drag, and renders: another screen took over.
    void clearSelection();
    bool shutterStarted() const { return m_shutterStarted; }
    std::optional<QPointF> pointer() const { return m_pointer; }
    std::optional<QRectF> looseRect() const { return m_looseRect; }
    std::optional<QRectF> hoverObject() const;

    // Confirms the current area: released with the shutter in capture modes, reported at once in
    // record and scroll modes. Nothing while there is no area or a drag is in progress.
    void confirm(RecordingFormat format);
    // A size from the record bar, applied around the area's centre.
    void resizeTo(const QSizeF &size);
    void showTips(int page);
    // The confirm or record bar's frame in global points while it shows.
    std::optional<QRectF> barScreenFrame() const;

    DragMode dragModeAt(const QPointF &point) const;
    void drag(const QPointF &to);
    QRectF clamped(const QRectF &rect) const;
    QRectF keptInside(const QRectF &rect) const;
    void nudge(int key, bool shift);
    PointerStyle pointerStyle() const;
    void applyCursor(bool force);
    void release();

    // Brings every drawn element and floating piece in line with the state.
    void render();
    // Shows the still alone, nothing of ours over it, as the overlay goes. Without a compositor the
    // X server leaves a window's last pixels on screen until the windows beneath repaint, and a
    // recording that starts meanwhile must find the screen there, not our marks.
    void showStillOnly();
    // The selection has ended: its record bar's model goes on a later turn, while this view may still
    // see a late leave or paint before it is taken down.
    void releaseRecordBar();

    // Object snapping, as SelectionSnapping does it for this view.
    bool snapping() const;
    bool noteCommand(Qt::KeyboardModifiers modifiers);
    void prepareSnapping();
    // Starts building the grid of the snapshot, unless it is built or being built already.
    void unpackSnapshot();
    bool hasGrid() const;
    // The rectangle trimmed to its content, or nothing; worked out here and now.
    std::optional<QRectF> snapped(const QRectF &rect) const;
    // Searches for the object under the resting pointer (one search at a time).
    void findHoverObject();
    // Searches for the object under a click and takes it; waits for the grid when there is none yet.
    void takeObject(const QPointF &point);

    // For tests and the controller.
    const SelectionLayers &layers() const { return m_layers; }
    SizeReadout *readout() const { return m_readout; }
    LoupeView *loupe() const { return m_loupe; }
    QWidget *hint() const { return m_hint; }
    ScreenMessage *message() const { return m_message; }
    QWidget *confirmBar() const { return m_confirmBar; }
    TipsButtonFrame *tipsButton() const { return m_tipsButton; }
    HintState hintState() const { return m_hintState.value_or(HintState::start); }
    QString hintTitle() const { return m_hintTitle; }
    QList<SelectionTexts::KeyChip> hintKeys() const { return m_hintKeys; }

    static QPoint loupePixel(const QPointF &point, const QSizeF &viewSize, const QSize &imageSize);

Q_SIGNALS:
    // A grid arrived from the worker (possibly none, for an image without pixels).
    void gridChanged();
    // A hover search answered for the resting pointer, whether or not the highlight changed.
    void hoverSearched();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The left button went down at the point: the start of a drag.
    void pressAt(const QPointF &point);
    // Takes over a drag that began on another window of ours before this one opened.
    void takeHeldDrag();
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF bounds() const;
    QPointF overlayPoint(const QPointF &widgetPoint) const;
    void place(QWidget *piece, const QRectF &overlayFrame);
    void pointerMoved(const QPointF &point);
    void flagsChanged(Qt::KeyboardModifiers modifiers);
    void takeWholeScreen();
    bool adjusting() const;
    GeneralSettings generalSettings() const;
    void fadeMessage(bool faded);
    std::optional<QRectF> updateLoupe(const std::optional<QPointF> &point);
    // The pieces of render(), in order.
    void renderLayers(const std::optional<QPointF> &crosshair, const std::optional<QRectF> &highlight);
    void followArea(); // the record bar's model follows the area
    std::optional<QRectF> placeBars(); // the frame of the bars shown, if any
    void placeReadout(const std::optional<QRectF> &highlight, const std::optional<QRectF> &barRect,
        const std::optional<QRectF> &loupeRect);
    bool placeMessage(); // whether it shows
    void placeHint(bool messageVisible);
    void makeSnapping(bool snapsByDefault);
    void finishReleaseAfter(int milliseconds, QAbstractAnimation *animation, const QRectF &area);
    void finishRelease(const QRectF &area);

    const PreferencesStore &m_preferences;

    QImage m_snapshot;
    QImage m_frozen;
    QImage m_dimmed; // the still under the dimming, made once per still on a worker
    quint64 m_stillGeneration = 0;

    SelectionMode m_mode;
    qreal m_scale = 1;
    bool m_multipleDisplays = false;
    QRectF m_globalFrame;

    std::optional<bool> m_messageSnapping;
    bool m_messageFaded = false;
    QRectF m_currentRect;
    DragState m_drag;
    std::optional<QPointF> m_pointer;
    bool m_shutterStarted = false;
    // The view holds the pointer for a drag that began before it opened.
    bool m_heldDrag = false;
    bool m_stillOnly = false;
    std::optional<HintState> m_hintState;
    std::optional<bool> m_hintSnapping;
    QString m_hintTitle;
    QList<SelectionTexts::KeyChip> m_hintKeys;
    std::optional<PointerStyle> m_appliedStyle;
    Qt::KeyboardModifiers m_modifiers;

    SelectionSnapping *m_snapping = nullptr;
    std::optional<QRectF> m_looseRect; // the area as drawn, while a snapped one shows

    SelectionLayers m_layers;
    QRectF m_paintedExtent; // overlay points last painted by the layers
    SizeReadout *m_readout = nullptr;
    LoupeView *m_loupe = nullptr;
    QWidget *m_hint = nullptr;
    ScreenMessage *m_message = nullptr;
    QGraphicsOpacityEffect *m_messageOpacity = nullptr;
    QPointer<QWidget> m_confirmBar;
    TipsButtonFrame *m_tipsButton = nullptr;
    SelectionRecordBar *m_recordBar = nullptr;
    QEvent *m_forwardedKey = nullptr; // the key being handed to a child of the bar
    QVariantAnimation *m_release = nullptr;
};
