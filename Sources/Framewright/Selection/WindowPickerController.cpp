/*
 * Runs one round of picking from show to the chosen signal. show puts up an overlay for each
 * screen, then the label and the hint; the overlays' signals lead to updateHover, click or finish.
 * updateHover asks the layout what lies under the pointer, hands the highlight to the overlays and
 * queues the label's placement. At most one of m_hovered and m_hoveredScreen is set, and click
 * turns whichever it is into the choice. Once finish has run, the overlay list is empty and
 * m_finished keeps show from opening the picker again.
 */
#include "Framewright/Selection/WindowPickerController.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/HintBar.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Selection/WindowPickLabel.h"
#include "Framewright/Selection/WindowPickTexts.h"
#include "Framewright/Selection/WindowPickerOverlay.h"
#include "FramewrightCore/Geometry/Rects.h"

#include <QCursor>
#include <QTimer>

namespace {

constexpr int hintTop = 44;

QList<PickerWindow> pickerWindows(const QList<CapturableWindow> &windows)
{
    // The order of the windows is kept, so the layout receives them front to back as the
    // constructor did.
    QList<PickerWindow> result;
    for (const CapturableWindow &w : windows)
        result.append({ w.info.id, w.info.pid, w.info.title.isNull() ? QString() : w.info.title, w.frame });
    return result;
}

QList<PickerDisplay> pickerDisplays(const QList<ScreenDescription> &screens)
{
    QList<PickerDisplay> result;
    for (const ScreenDescription &s : screens)
        result.append({ s.displayID, QRectF(s.geometry) });
    return result;
}

} // namespace

WindowPickerController::WindowPickerController(const QList<CapturableWindow> &windows,
    const QList<ScreenDescription> &screens, const QHash<quint32, QImage> &stills, Environment environment,
    QObject *parent)
    : QObject(parent)
    , m_windows(windows)
    , m_screens(screens)
    , m_stills(stills)
    , m_environment(std::move(environment))
    , m_layout(pickerWindows(windows), pickerDisplays(screens))
{
    // With this fallback in place the other methods can call pointer without testing it.
    if (!m_environment.pointer)
        m_environment.pointer = [] { return QCursor::pos(); };
}

WindowPickerController::~WindowPickerController()
{
    // The overlays are top-level widgets without a parent, so this object has to delete them
    // itself. After finish the list is empty and their deferred deletion takes care of them.
    for (WindowPickerOverlay *overlay : std::as_const(m_overlays))
        delete overlay;
    // The QPointer reads null once a panel is gone, and deleting null does nothing. Deleting a
    // panel that still awaits deleteLater also drops the pending event.
    delete m_label.data();
    delete m_hint.data();
}

WindowPickLabel *WindowPickerController::label() const
{
    // The cast relies on show having built the panel around a WindowPickLabel. The result is null
    // before show and after the panel is deleted.
    return m_label ? static_cast<WindowPickLabel *>(m_label->rootView()) : nullptr;
}

void WindowPickerController::show()
{
    if (m_finished || !m_overlays.isEmpty())
        return;
    // Without a display there is nothing to point at: the picker ends at once.
    if (m_screens.isEmpty()) {
        finish(WindowPickerChoice::cancel());
        return;
    }
    const QPoint pointer = m_environment.pointer();
    // When the pointer lies on no screen, the first one receives the keyboard and the hint.
    const ScreenDescription *pointerScreen = m_screens.isEmpty() ? nullptr : &m_screens.first();
    for (const ScreenDescription &screen : std::as_const(m_screens)) {
        if (Rects::contains(QRectF(screen.geometry), QPointF(pointer))) {
            pointerScreen = &screen;
            break;
        }
    }

    WindowPickerOverlay *key = nullptr;
    for (const ScreenDescription &screen : std::as_const(m_screens)) {
        auto *overlay
            = new WindowPickerOverlay(screen.displayID, m_stills.value(screen.displayID), m_environment.platform);
        connect(overlay, &WindowPickerOverlay::pointerMoved, this, &WindowPickerController::updateHover);
        connect(overlay, &WindowPickerOverlay::clicked, this, &WindowPickerController::click);
        connect(overlay, &WindowPickerOverlay::cancelled, this, [this] { finish(WindowPickerChoice::cancel()); });
        connect(overlay, &WindowPickerOverlay::areaRequested, this, [this] { finish(WindowPickerChoice::area()); });
        overlay->present(screen.geometry);
        // Comparing addresses works because both loops go by reference over the same m_screens.
        if (&screen == pointerScreen)
            key = overlay;
        m_overlays.append(overlay);
    }
    // One overlay alone takes the keyboard, after the loop has shown them all.
    if (key)
        key->takeKeyboard();

    // The label and the hint stand over the full-screen stills, which bypass the window manager: a
    // managed window is never stacked above them, so these bypass it too, and being mapped later
    // they lie on top.
    auto *label = new WindowPickLabel;
    m_label = new HUDPanel(label, HUDPanel::screenSaver);
    m_label->setWindowTitle(QStringLiteral("Lumatrope Window Name"));
    // The label is centred on the highlight and so can lie right under the pointer; motion and
    // clicks have to pass through it to the overlay below.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setWindowFlag(Qt::WindowTransparentForInput);
    m_label->setWindowFlag(Qt::X11BypassWindowManagerHint);

    m_hint = new HUDPanel(new HintBar(WindowPickTexts::hint(),
                              { { QStringLiteral("Space"), QStringLiteral("Area") },
                                  { QStringLiteral("Esc"), QStringLiteral("Cancel") } }),
        HUDPanel::screenSaver);
    m_hint->setWindowTitle(QStringLiteral("Lumatrope Window Picker Hint"));
    m_hint->setWindowFlag(Qt::WindowTransparentForInput);
    m_hint->setWindowFlag(Qt::X11BypassWindowManagerHint);
    // The centring below reads the panel's width, so the panel is fitted to its content first.
    m_hint->refit();
    if (pointerScreen) {
        const QRect area = pointerScreen->geometry;
        const QSize size = m_hint->size();
        // On a screen 1920 wide starting at x 0, the centre is 959 and a hint 400 wide starts at x
        // 759. Its top lies 36 below the screen's top edge.
        m_hint->move(area.center().x() - size.width() / 2, area.top() + hintTop - 8);
    }
    m_hint->showOnTop();
    // Gives a first highlight without waiting for the pointer to move.
    updateHover();
}

const CapturableWindow *WindowPickerController::window(quint32 id) const
{
    // The pointer returned leads into m_windows, which is not changed after construction, so it
    // stays good for the controller's lifetime.
    for (const CapturableWindow &w : m_windows) {
        if (w.info.id == id)
            return &w;
    }
    return nullptr;
}

void WindowPickerController::updateHover()
{
    if (m_overlays.isEmpty())
        return;
    const QPointF pointer = m_environment.pointer();
    const std::optional<PickerTarget> target = m_layout.target(pointer);
    std::optional<quint32> screenID;
    // The display is looked up only when no target was found, which keeps the two hover fields
    // from being set together.
    if (!target) {
        for (const ScreenDescription &s : std::as_const(m_screens)) {
            if (Rects::contains(QRectF(s.geometry), pointer)) {
                screenID = s.displayID;
                break;
            }
        }
    }
    const bool unchanged = target == m_hovered && screenID == m_hoveredScreen;
    // Motion within the same target stops here, sparing the repaint and the icon lookup. A label
    // that exists but is hidden lets the call through, so that it can be filled and shown.
    if (unchanged && !(m_label && !m_label->isVisible()))
        return;
    m_hovered = target;
    m_hoveredScreen = screenID;

    std::optional<QRectF> highlight;
    const ScreenDescription *screen = nullptr;
    if (target) {
        highlight = target->frame;
    } else if (screenID) {
        for (const ScreenDescription &s : std::as_const(m_screens)) {
            if (s.displayID == *screenID)
                screen = &s;
        }
        if (screen)
            highlight = QRectF(screen->geometry);
    }
    for (WindowPickerOverlay *overlay : std::as_const(m_overlays)) {
        // The highlight is in desktop coordinates and each overlay paints in its own: for an
        // overlay starting at x 1920, a target at x 2000 lands at 80. Overlays on other displays
        // receive it too, where it falls outside their bounds.
        overlay->setHighlight(highlight
                ? std::optional<QRectF>(highlight->translated(-QPointF(overlay->geometry().topLeft())))
                : std::nullopt);
    }
    // The pointer is on no target and no display, so the overlays stay dimmed throughout and the
    // label goes away.
    if (!highlight) {
        if (m_label)
            m_label->hidePanel();
        return;
    }

    WindowPickLabel *content = label();
    if (target) {
        if (const CapturableWindow *w = window(target->windowID)) {
            // For a full-screen target the size shown is that of the target's frame, which is also
            // what is highlighted.
            const QSizeF size = target->fullScreenDisplay ? target->frame.size() : w->frame.size();
            const QString name = m_environment.labels ? m_environment.labels->appName(w->info) : QString();
            const QImage icon = m_environment.labels ? m_environment.labels->icon(w->info) : QImage();
            content->setLabel(icon, WindowPickTexts::appName(name), WindowPickTexts::windowDetail(w->info.title, size));
        }
    } else if (screen) {
        content->setLabel(SymbolIcons::icon(QStringLiteral("display")).pixmap(28, 28).toImage(),
            WindowPickTexts::fullScreen(),
            WindowPickTexts::screenDetail(screen->name, QSizeF(screen->geometry.size())));
    }
    // One turn later, once the label has its new size, and only while the target is the same.
    QPointer<WindowPickerController> self(this);
    const QRectF frame = *highlight;
    QTimer::singleShot(0, this, [self, target, frame] {
        if (self && self->m_hovered == target)
            self->placeLabel(frame);
    });
}

void WindowPickerController::placeLabel(const QRectF &highlight)
{
    if (!m_label)
        return;
    // The new text may have changed the size wanted, so the panel is refitted before fittingSize()
    // is read.
    m_label->refit();
    const QRectF frame = WindowPickTexts::labelFrame(QSizeF(m_label->fittingSize()), highlight);
    m_label->setGeometry(frame.toRect());
    m_label->showOnTop();
}

void WindowPickerController::click(Qt::KeyboardModifiers modifiers)
{
    // The pointer may have moved since the last motion event; refreshing first makes the choice
    // agree with where it is now.
    updateHover();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (!m_hovered) {
        if (m_hoveredScreen)
            finish({ WindowPickerChoice::Kind::screen, std::nullopt, *m_hoveredScreen, shift });
        return;
    }
    // A full-screen window is reported as its display, with no window in the choice.
    if (m_hovered->fullScreenDisplay) {
        finish({ WindowPickerChoice::Kind::screen, std::nullopt, *m_hovered->fullScreenDisplay, shift });
        return;
    }
    // An identifier that matches no window reports nothing, and the picker stays open.
    if (const CapturableWindow *w = window(m_hovered->windowID))
        finish({ WindowPickerChoice::Kind::window, *w, 0, shift });
}

void WindowPickerController::finish(const WindowPickerChoice &choice)
{
    if (m_finished)
        return;
    // Set before anything is closed, so that a further call arriving meanwhile returns at once and
    // chosen is emitted a single time.
    m_finished = true;
    for (WindowPickerOverlay *overlay : std::as_const(m_overlays)) {
        overlay->releaseKeyboard();
        overlay->hide();
        // finish can be running inside this overlay's own mouse or key handler, which still has to
        // return, so deletion waits for the event loop.
        overlay->deleteLater();
    }
    m_overlays.clear();
    if (m_label) {
        m_label->hide();
        m_label->deleteLater();
    }
    if (m_hint) {
        m_hint->hide();
        m_hint->deleteLater();
    }
    // Emitted last, when the overlays are hidden and isShown() is already false for whoever
    // receives the choice.
    Q_EMIT chosen(choice);
}
