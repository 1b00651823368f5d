/*
 * Puts up the on-screen controls of one take around the recorded area and keeps them in step with
 * the take's model. The outline and optional dim come first, then click and key overlays fed by
 * one input watch, then the pill and the tray icon. Model changes drive the tray clock and fold or
 * unfold the pill. An unfold resizes the pill, and the event filter turns that resize into a new
 * position worked out from the last anchored geometry. The same filter restacks the dim whenever a
 * watched window is exposed.
 */
#include "Framewright/RecordingHUD/TakeControls.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/ClickOverlay.h"
#include "Framewright/Recording/FoldTransition.h"
#include "Framewright/Recording/KeystrokeOverlay.h"
#include "Framewright/Recording/RecordingDim.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "Framewright/RecordingHUD/PillPlacement.h"
#include "Framewright/RecordingHUD/RecordingPill.h"
#include "Framewright/RecordingHUD/RecordingTrayIcon.h"
#include "Framewright/RecordingHUD/RegionOutline.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

QRect visibleFrame(const QRect &area)
{
    QScreen *screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the area itself stands in, so placement still gets a rectangle.
    return screen ? screen->availableGeometry() : area;
}

// Leaves out any screen the area touches, not just the one holding its centre: for an area
// spanning two screens, neither counts as another screen.
QList<QRect> otherScreens(const QRect &area)
{
    QList<QRect> others;
    QScreen *own = QGuiApplication::screenAt(area.center());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != own && !screen->geometry().intersects(area))
            others.append(screen->availableGeometry());
    }
    return others;
}

} // namespace

TakeControls::TakeControls(const QRect &area, bool dimOutside, QObject *parent) : QObject(parent), m_area(area)
{
    if (dimOutside)
        m_dim = RecordingDim::make(area);
    m_outline = std::make_unique<RegionOutline>(area, Theme::live().resolve());
}

TakeControls::TakeControls(const QRect &area, const RecordingOptions &options, Parts parts, QObject *parent)
    : TakeControls(area, options.dimOutside, parent)
{
    const RecordingSettings &settings = options.settings;
    // Holds its own copy of the callback, so it does not depend on `parts` outliving the
    // constructor. An empty callback means not muted.
    const auto muted = [isDrawing = parts.isDrawing] { return isDrawing && isDrawing(); };
    if (parts.platform && (settings.highlightClicks || settings.showKeystrokes)) {
        m_input.reset(parts.platform->watchInput(nullptr));
        // A watch that fails to start is dropped, so the tests of m_input below cover both "not
        // wanted" and "not available". Without it the rings are skipped silently, while missing
        // keys raise the notice.
        if (!m_input->start())
            m_input.reset();
    }
    if (settings.highlightClicks && m_input) {
        m_clicks = std::make_unique<ClickOverlay>(area, settings, *m_input);
        m_clicks->isMuted = muted;
    }
    if (settings.showKeystrokes) {
        if (m_input)
            m_keystrokes = KeystrokeOverlay::make(area, settings, *m_input);
        if (m_keystrokes) {
            m_keystrokes->isMuted = muted;
            if (parts.shortcuts) {
                // The overlay may ask after the store is gone; the guarded pointer then answers
                // that no stroke is a hot key.
                m_keystrokes->isHotKey
                    = [store = QPointer<const ShortcutStore>(parts.shortcuts)](const KeyStroke &stroke) {
                          return store && store->holds(Shortcut(stroke.keyCode, stroke.modifiers));
                      };
            }
        } else if (parts.notice) {
            // The Unicode ellipsis, as in every "…" title.
            parts.notice(QStringLiteral("Keystrokes need Accessibility"),
                QStringLiteral("This recording has no keys. Allow Lumatrope under Accessibility."),
                QStringLiteral("keyboard"), QStringLiteral("Allow\u2026"), parts.showKeystrokePermission);
        }
    }
    if (options.showControls && parts.model)
        showPill(area, *parts.model, parts.shortcuts, parts.foldFrom);

    m_trayIcon = std::make_unique<RecordingTrayIcon>(parts.trayIcon, options.showTimeInMenuBar);
    connect(m_trayIcon.get(), &RecordingTrayIcon::stopClicked, this, &TakeControls::stopRequested);
    if (RecordingPillModel *model = parts.model) {
        const auto tick = [this, model] { m_trayIcon->show(RecordingPillModel::clock(model->seconds())); };
        connect(model, &RecordingPillModel::changed, this, tick);
        tick();
    }
}

TakeControls::~TakeControls()
{
    // The pill has no parent and its shape callback reads this object, so it is deleted here while
    // the members still exist. The filter and pointer go first, so events sent during deletion
    // find no pill to refit.
    if (HUDPanel *pill = m_pill.data()) {
        pill->removeEventFilter(this);
        m_pill.clear();
        delete pill;
    }
}

void TakeControls::showPill(
    const QRect &area, RecordingPillModel &model, const ShortcutStore *shortcuts, const std::optional<QRect> &foldFrom)
{
    const bool translucent = FloatingWindowHints::compositorRunning();
    auto *pill = new RecordingPill(model, shortcuts, translucent);
    // A capsule, and a rounded rectangle while unfolded; the frame reads the shape when it resizes.
    m_pillFrame = new GlassFrame(GlassShape::custom([this](const QRectF &rect) {
        return (m_pillUnfolded ? GlassShape::roundedRect(16) : GlassShape::capsule()).path(rect);
    }),
        pill);
    m_pill = new HUDPanel(m_pillFrame, HUDPanel::floating);
    m_pill->setObjectName(QStringLiteral("RecordingPill"));
    m_pill->setWindowTitle(QStringLiteral("Lumatrope Recording Pill"));
    m_pill->refit();
    const QSize size = m_pill->size();
    // Placement is also given the height with the tools added, so it can allow for the pill
    // unfolding later.
    const PillPlacement::Placement placed = PillPlacement::position(
        area, size, size.height() + RecordingPill::toolsHeight, visibleFrame(area), otherScreens(area));
    m_pill->move(placed.origin);
    m_pill->showOnTop();
    if (foldFrom)
        FoldTransition::run(*foldFrom, m_pill);
    m_pillAnchor = QRect(placed.origin, size);
    // Installed only after the pill is placed and its anchor recorded; earlier, the first move and
    // resize would be compared with an empty anchor.
    m_pill->installEventFilter(this);
    // The dim goes under the pill once the window manager has framed and stacked it, which it has
    // done by the time the pill is first exposed.
    if (m_dim && m_pill->windowHandle()) {
        m_pill->windowHandle()->installEventFilter(this);
        m_dim->keepBelow(m_pill);
    }
    connect(&model, &RecordingPillModel::changed, this, [this, model = &model] { foldPill(model->isDrawing()); });
    // The user may already be drawing. This comes after the filter is installed, because unfolding
    // relies on it to reposition the pill.
    foldPill(model.isDrawing());
}

void TakeControls::foldPill(bool unfolded)
{
    // The model also signals changes that have nothing to do with drawing, such as the clock, and
    // those must not refit the pill.
    if (!m_pill || unfolded == m_pillUnfolded)
        return;
    // Set before the refit, since the frame's shape callback reads it during the resize.
    m_pillUnfolded = unfolded;
    // Above the drawing overlay while the user draws, so that its buttons stay within reach.
    m_pill->setLevel(unfolded ? HUDPanel::aboveStatusBar : HUDPanel::floating);
    m_pill->refit();
    m_pillFrame->update();
}

void TakeControls::keepAboveDim(QWidget *window)
{
    if (!m_dim || !window)
        return;
    m_aboveDim = window;
    // Asking for the id forces the native window to exist; before that windowHandle() may be null.
    window->winId();
    // Stacked once the window manager has framed it, which it has by the first exposure.
    window->windowHandle()->installEventFilter(this);
}

bool TakeControls::eventFilter(QObject *watched, QEvent *event)
{
    const bool exposed = event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched)
        && static_cast<QWindow *>(watched)->isExposed();
    if (m_dim && exposed
        && ((m_pill && watched == m_pill->windowHandle()) || (m_aboveDim && watched == m_aboveDim->windowHandle()))) {
        if (m_pill)
            m_dim->keepBelow(m_pill);
        // The dim goes under the lower of the two: the question, a managed window, lies under the pill.
        if (m_aboveDim)
            m_dim->keepBelow(m_aboveDim);
    }
    // The size test tells a drag from a resize. With an anchor of 300×48, a move at 300×48 updates
    // the anchor, but a move reported at 300×96 is ignored, so the resize can still be fitted from
    // the old place.
    if (watched == m_pill && m_pill) {
        if (event->type() == QEvent::Move && m_pill->size() == m_pillAnchor.size())
            // The user dragged the pill: a later refit centres on where it is now.
            m_pillAnchor = m_pill->geometry();
        else if (event->type() == QEvent::Resize)
            refitPill();
    }
    return QObject::eventFilter(watched, event);
}

void TakeControls::refitPill()
{
    if (!m_pill || m_pill->size() == m_pillAnchor.size())
        return;
    const QRect fitted = PillPlacement::refit(m_pillAnchor, m_pill->size(), m_area, visibleFrame(m_area));
    // Stored before setGeometry, whose move and resize events come back through the filter: with
    // the sizes already equal, refitPill returns at once instead of fitting again.
    m_pillAnchor = fitted;
    if (fitted != m_pill->geometry())
        m_pill->setGeometry(fitted);
}
