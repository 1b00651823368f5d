#pragma once

#include "Framewright/Services/CapturableWindow.h"
#include "FramewrightCore/Layout/WindowPickerLayout.h"
#include "Platform/Screens/ScreenDescription.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "Framewright/Design/HUDPanel.h"
class CapturePlatform;
class WindowPickLabel;
class WindowPickerOverlay;

// The application's name and icon of a window, for the picker's label.
class WindowPickerLabels
{
public:
    virtual ~WindowPickerLabels() = default;

    // An empty name reads "Window".
    virtual QString appName(const WindowInfo &window) const = 0;
    virtual QImage icon(const WindowInfo &window) const = 0;
};

// What the window picker answers.
struct WindowPickerChoice
{
    enum class Kind { window, screen, area, cancel };
    Kind kind = Kind::cancel;
    std::optional<CapturableWindow> window; // kind window
    quint32 displayID = 0; // kind screen
    bool shift = false; // Shift was held at the click

    static WindowPickerChoice cancel() { return {}; }
    static WindowPickerChoice area() { return { Kind::area, std::nullopt, 0, false }; }
};

// Lets the user point at a window, at a whole display (the bare desktop or a full-screen window) or
// ask for an area instead: one overlay per display dims all but the target under the pointer, a
// label names that target and a hint strip says what the keys do. Reports exactly one choice through
// `chosen`, then shows nothing more. GUI thread.
class WindowPickerController : public QObject
{
    Q_OBJECT

public:
    struct Environment
    {
        // Names the windows' applications and gives their icons; none reads "Window" without an icon.
        std::shared_ptr<const WindowPickerLabels> labels;
        // The pointer in Qt's desktop coordinates; the cursor's position when none.
        std::function<QPoint()> pointer;
        // Holds the keyboard for the overlays; none leaves the keys to the focus (offscreen).
        CapturePlatform *platform = nullptr;
    };

    // windows front to back; screens the primary first; stills by display identifier, taken before
    // the picker shows.
    WindowPickerController(const QList<CapturableWindow> &windows, const QList<ScreenDescription> &screens,
        const QHash<quint32, QImage> &stills, Environment environment, QObject *parent = nullptr);
    ~WindowPickerController() override;

    void show();
    // Closes the picker and reports the choice; does nothing once it has finished.
    void finish(const WindowPickerChoice &choice);
    bool isShown() const { return !m_overlays.isEmpty(); }

    // Moves the hover to the pointer (on every motion, on entering an overlay and when shown).
    void updateHover();

    const QList<WindowPickerOverlay *> &overlays() const { return m_overlays; }
    WindowPickLabel *label() const;
    std::optional<PickerTarget> hovered() const { return m_hovered; }

Q_SIGNALS:
    void chosen(const WindowPickerChoice &choice);

private:
    void click(Qt::KeyboardModifiers modifiers);
    void placeLabel(const QRectF &highlight);
    const CapturableWindow *window(quint32 id) const;

    QList<CapturableWindow> m_windows;
    QList<ScreenDescription> m_screens;
    QHash<quint32, QImage> m_stills;
    Environment m_environment;
    WindowPickerLayout m_layout;
    QList<WindowPickerOverlay *> m_overlays;
    QPointer<HUDPanel> m_label;
    QPointer<HUDPanel> m_hint;
    std::optional<PickerTarget> m_hovered;
    std::optional<quint32> m_hoveredScreen;
    bool m_finished = false;
};
