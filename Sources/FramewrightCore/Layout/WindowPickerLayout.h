#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

// The hit-test model of the window picker. Window frames, display frames and the points asked about
// must share one coordinate space; which one is the caller's choice.

struct PickerWindow
{
    std::uint32_t id = 0;
    std::int32_t processID = 0; // 0 when the window has no owning application
    QString title; // empty when the window has none
    QRectF frame;

    friend bool operator==(const PickerWindow &a, const PickerWindow &b);
};

struct PickerDisplay
{
    std::uint32_t id = 0;
    QRectF frame;

    friend bool operator==(const PickerDisplay &a, const PickerDisplay &b);
};

// What a click selects: the window windowID, or the whole display fullScreenDisplay when that window
// fills it. frame is what to highlight: the display's frame or the window's own.
struct PickerTarget
{
    std::uint32_t windowID = 0;
    std::optional<std::uint32_t> fullScreenDisplay;
    QRectF frame;

    friend bool operator==(const PickerTarget &a, const PickerTarget &b);
};

class WindowPickerLayout
{
public:
    // windows in front-to-back order.
    WindowPickerLayout(const QList<PickerWindow> &windows, const QList<PickerDisplay> &displays);

    // The target of the frontmost window under the point; where no window is, a full-screen target
    // under it; otherwise nothing. Containment is half-open.
    std::optional<PickerTarget> target(const QPointF &at) const;

    // Untitled companion windows (toolbars, palettes, parts of a full-screen application) attached to
    // the window that stands for them: window number of each companion to its owner's number.
    static QHash<std::uint32_t, std::uint32_t> owners(const QList<PickerWindow> &windows);

    const QList<PickerWindow> &windows() const { return m_windows; }
    const QHash<std::uint32_t, PickerTarget> &targets() const { return m_targets; }
    const QList<PickerTarget> &fullScreen() const { return m_fullScreen; }

private:
    QList<PickerWindow> m_windows;
    QHash<std::uint32_t, PickerTarget> m_targets;
    QList<PickerTarget> m_fullScreen;
};
