#pragma once

#include "Platform/Recording/RecordingOptions.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class CapturePlatform;
class ClickOverlay;
class GlassFrame;
class InputWatch;
class HUDPanel;
class KeystrokeOverlay;
class QSystemTrayIcon;
class QWidget;
class RecordingDim;
class RecordingPillModel;
class RecordingTrayIcon;
class RegionOutline;
class ShortcutStore;

// What a take shows for its whole length: the outline with the red corner brackets, the dim when the
// options ask for it and the screen can show it, the click rings and key caps over the area (which
// the recording catches), the control pill beside the area (which it must not), and the tray icon
// turned into a stop button with the clock. Deleting it takes everything down and gives the tray
// icon back.
class TakeControls : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        // The take's model; the pill shows it and the clock follows it.
        RecordingPillModel *model = nullptr;
        // The shell's tray icon, when there is one.
        QSystemTrayIcon *trayIcon = nullptr;
        const ShortcutStore *shortcuts = nullptr;
        // Whether the user draws on the screen now: no rings and no keys meanwhile.
        std::function<bool()> isDrawing;
        // A notice with an optional action (an empty title for none).
        std::function<void(const QString &title, const QString &message, const QString &symbol,
            const QString &actionTitle, std::function<void()> action)>
            notice;
        std::function<void()> showKeystrokePermission;
        // Where the record bar stood (Qt desktop coordinates): the pill folds out of it.
        std::optional<QRect> foldFrom;
        // Watches the clicks and keys that the take shows; none shows neither.
        CapturePlatform *platform = nullptr;
    };

    TakeControls(const QRect &area, const RecordingOptions &options, Parts parts, QObject *parent = nullptr);
    // Only the outline and the dim.
    TakeControls(const QRect &area, bool dimOutside, QObject *parent = nullptr);
    ~TakeControls() override;

    RegionOutline *outline() const { return m_outline.get(); }
    RecordingDim *dim() const { return m_dim.get(); }
    ClickOverlay *clicks() const { return m_clicks.get(); }
    KeystrokeOverlay *keystrokes() const { return m_keystrokes.get(); }
    HUDPanel *pill() const { return m_pill; }
    // Keeps a window of the take's own (its question) above the dim for as long as it lives, as the
    // pill is: under the dim it would be half hidden.
    void keepAboveDim(QWidget *window);

Q_SIGNALS:
    // The tray icon was clicked: the take should stop.
    void stopRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPill(const QRect &area, RecordingPillModel &model, const ShortcutStore *shortcuts,
        const std::optional<QRect> &foldFrom);
    void refitPill();
    // The pill unfolds its drawing tools while the user draws, and stays above the drawing then.
    void foldPill(bool unfolded);

    std::unique_ptr<RecordingDim> m_dim;
    std::unique_ptr<RegionOutline> m_outline;
    std::unique_ptr<InputWatch> m_input;
    std::unique_ptr<ClickOverlay> m_clicks;
    std::unique_ptr<KeystrokeOverlay> m_keystrokes;
    QPointer<HUDPanel> m_pill;
    QPointer<QWidget> m_aboveDim;
    GlassFrame *m_pillFrame = nullptr;
    bool m_pillUnfolded = false;
    QRect m_pillAnchor;
    QRect m_area;
    std::unique_ptr<RecordingTrayIcon> m_trayIcon;
};
