/*
 * Shows one capture at a time, enlarged in a floating panel, until a click elsewhere, a switch of
 * application or the opener ends it. show() and update() go through present(), which fills the
 * view at once with what is at hand and lets load() and measure() bring the picture and its size
 * later. m_content tells whether the preview is open: close() clears it at once, though the panel
 * may still be fading. Two counters keep late work from touching newer content, one for picture
 * loads and one for the fade. The panel is made at the first show and used again.
 */
#include "Framewright/QuickAccess/CapturePreview.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/QuickAccess/CapturePreviewView.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Layout/CapturePreviewLayout.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "Platform/X11/Desktop/OutsideClickWatch.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int fadeInMs = 150;
constexpr int fadeOutMs = 100;

} // namespace

CapturePreview::CapturePreview(Thumbnails *thumbnails, QObject *parent)
    : QObject(parent)
    , m_thumbnails(thumbnails)
    , m_outside(new OutsideClickWatch(this))
    , m_fade(new QVariantAnimation(this))
{
    connect(m_outside, &OutsideClickWatch::pressedOutside, this, &CapturePreview::close);
    connect(m_outside, &OutsideClickWatch::desktopChanged, this, &CapturePreview::close);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_panel)
            m_panel->setWindowOpacity(value.toReal());
    });
}

CapturePreview::~CapturePreview()
{
    // Comes first, so that events sent while the panel is destroyed no longer reach eventFilter().
    unwatch();
    delete m_panel;
}

// Twice the longer side, rounded up to a multiple of 128, so that nearly equal sizes ask for the
// same picture. 500 by 300 gives 1000 and then 1024; an empty size gives the lower bound of 128.
int CapturePreview::loadPixels(const QSizeF &mediaSize)
{
    const double longest = std::max(mediaSize.width(), mediaSize.height());
    const int pixels = int(std::ceil(longest * 2 / 128)) * 128;
    return std::clamp(pixels, 128, 2048);
}

// Takes the item's own pixel size, else the one in the thumbnail cache, else an empty size, which
// present() takes as a reason to measure. At scale 2 an image of 2880 by 1800 becomes 1440 by 900,
// while a GIF keeps one point per pixel. A scale that is not above zero also leaves the pixels as
// they are.
QSizeF CapturePreview::pointSize(
    const LibraryItem &item, const QString &path, qreal scale, const Thumbnails &thumbnails)
{
    QSizeF pixels;
    if (item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1)
        pixels = QSizeF(double(*item.pixelWidth), double(*item.pixelHeight));
    else if (const auto info = thumbnails.cachedInfo(path); info && info->pixelSize)
        pixels = QSizeF(*info->pixelSize);
    if (pixels.isEmpty())
        return {};
    if (item.kind == LibraryMediaKind::gif || !(scale > 0))
        return pixels;
    return pixels / scale;
}

void CapturePreview::makePanel()
{
    m_view = new CapturePreviewView;
    connect(m_view, &CapturePreviewView::closeRequested, this, &CapturePreview::close);
    connect(m_view, &CapturePreviewView::pinRequested, this, &CapturePreview::pin);
    // The panel never takes the keyboard: Space and Escape stay with the opener.
    m_panel = new HUDPanel(m_view, HUDPanel::aboveFloating);
    m_panel->setAcceptsFocus(false);
}

void CapturePreview::show(const Content &content, const Placement &placement, PinHandler onPin, CloseHandler onClose)
{
    // The earlier opener is told that its preview has ended, although the panel stays up for the
    // new one. Its handler is taken out before the call, so it cannot be called a second time.
    CloseHandler previous = std::exchange(m_onClose, std::move(onClose));
    if (previous)
        previous();
    m_placement = placement;
    m_onPin = std::move(onPin);
    // Makes the end of a fade-out still under way do nothing; otherwise it would hide the panel
    // that is being used again.
    ++m_generation;
    if (!m_panel)
        makePanel();
    // Has to be read before present(), which sets m_content.
    const bool wasClosed = !m_content.has_value();
    present(content);
    // watch() does nothing while already watching, and the new placement may name another window,
    // so the old watch is ended first.
    unwatch();
    watch();
    // A preview that was open only changes its content: no second fade and no second shownChanged.
    if (!wasClosed)
        return;
    m_fade->stop();
    m_panel->showOnTop();
    if (Motion::reduceMotion()) {
        m_panel->setWindowOpacity(1);
    } else {
        m_panel->setWindowOpacity(0);
        m_fade->setDuration(fadeInMs);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->start();
    }
    Q_EMIT shownChanged(true);
}

bool CapturePreview::isShowing(const QUuid &id) const
{
    return m_content && m_content->id == id;
}

// Swaps the content of a preview placed over a window and ignores other placements. The handlers
// and the placement stay. No content closes the preview, and the same id changes nothing, even if
// other fields differ.
void CapturePreview::update(const std::optional<Content> &content)
{
    if (!m_content || !m_placement || m_placement->kind != Placement::Kind::over)
        return;
    if (!content) {
        close();
        return;
    }
    if (content->id == m_content->id)
        return;
    present(*content);
}

void CapturePreview::present(const Content &content)
{
    // Raised before anything else, so that a picture still loading for the earlier content is
    // dropped on arrival.
    ++m_loadGeneration;
    m_content = content;
    m_view->setContent(content);
    // Relies on show() having stored m_onPin before it calls present().
    m_view->setCanPin(m_onPin && content.kind == LibraryMediaKind::image);
    if (!content.image.isNull()) {
        m_view->setImage(content.image);
        place();
    } else {
        // Stays null when nothing is cached; the view then has no picture until load() delivers
        // one.
        QImage cached;
        if (m_thumbnails && !content.path.isEmpty() && content.kind != LibraryMediaKind::gif)
            cached = m_thumbnails->cachedImage(content.path);
        m_view->setImage(cached);
        place();
        // Movies show their first frame until the movie player takes over; GIFs play from their file.
        if (!content.path.isEmpty() && content.kind != LibraryMediaKind::gif)
            load(content.path, content.id);
    }
    // Also runs when a picture was given, since the picture may come without a known size.
    if (content.size.isEmpty() && !content.path.isEmpty())
        measure(content.path, content);
}

// Tries the window's screen, or the one under the centre of the placement's rectangle, then the
// pointer's and at last the primary one. A window that has been destroyed leads straight to the
// pointer's screen.
QScreen *CapturePreview::screen(const Placement &placement) const
{
    if (placement.kind == Placement::Kind::over) {
        if (placement.window && placement.window->screen())
            return placement.window->screen();
    } else if (QScreen *under = QGuiApplication::screenAt(placement.rect.center().toPoint())) {
        return under;
    }
    if (QScreen *pointer = QGuiApplication::screenAt(QCursor::pos()))
        return pointer;
    return QGuiApplication::primaryScreen();
}

void CapturePreview::place()
{
    if (!m_panel || !m_content || !m_placement)
        return;
    QScreen *target = screen(*m_placement);
    if (!target)
        return;
    const QRectF box = target->availableGeometry();
    const QSizeF media = CapturePreviewLayout::size(m_content->size, box);
    QRectF frame;
    if (m_placement->kind == Placement::Kind::over) {
        // If the window is gone, the preview is placed over the screen's available area instead.
        const QRectF window = m_placement->window ? QRectF(m_placement->window->frameGeometry()) : box;
        frame = CapturePreviewLayout::frame(media, window, box);
    } else {
        frame = CapturePreviewLayout::frame(media, m_placement->rect, m_placement->edge, box);
    }
    m_view->setMediaSize(media);
    // The panel is larger than the visible plate by the margin on each side. updateMask(),
    // eventFilter() and pin() take the same margin off again, so they have to change together with
    // this line.
    const QRect panelFrame = frame.adjusted(-margin, -margin, margin, margin).toRect();
    m_panel->setGeometry(panelFrame);
    m_view->resize(panelFrame.size());
    updateMask();
}

void CapturePreview::updateMask()
{
    if (!m_panel)
        return;
    // Without a compositor the margin is cut away, so a click there reaches what lies below (and
    // closes the preview as any outside click does).
    if (m_panel->isTranslucent()) {
        m_panel->clearMask();
        return;
    }
    QPainterPath plate;
    // In the panel's own coordinates and from its present size, which is why place() calls this
    // after setting the geometry.
    const QRectF rect = QRectF(margin, margin, m_panel->width() - 2 * margin, m_panel->height() - 2 * margin);
    plate.addRoundedRect(rect, QuickAccessLayout::radius, QuickAccessLayout::radius);
    m_panel->setMask(QRegion(plate.toFillPolygon().toPolygon()));
}

void CapturePreview::load(const QString &path, const QUuid &id)
{
    if (!m_thumbnails)
        return;
    // Uses the view's media size, so place() has to run before load(), as it does in present().
    const int pixels = loadPixels(m_view->mediaSize());
    const quint64 generation = m_loadGeneration;
    QPointer<CapturePreview> self(this);
    whenReady(m_thumbnails->image(path, m_content->kind, pixels), this, [self, generation, id](const QImage &image) {
        // A null picture leaves the cached one standing. The counter rejects loads begun for
        // earlier content, even when the same item is shown again.
        if (!self || image.isNull() || generation != self->m_loadGeneration || !self->isShowing(id))
            return;
        self->m_view->setImage(image);
    });
}

void CapturePreview::measure(const QString &path, const Content &content)
{
    if (!m_thumbnails)
        return;
    QPointer<CapturePreview> self(this);
    const QUuid id = content.id;
    const LibraryMediaKind kind = content.kind;
    // Checked by id and not by the load counter, so a size that arrives after the same item was
    // shown again is still used.
    whenReady(m_thumbnails->info(path, kind), this, [self, id, kind](const LibraryMediaInfo &info) {
        if (!self || !self->m_placement || !self->isShowing(id) || !info.pixelSize)
            return;
        QScreen *target = self->screen(*self->m_placement);
        const qreal scale = target ? target->devicePixelRatio() : 1;
        QSizeF size(*info.pixelSize);
        // The same rule as in pointSize(), with the ratio of the screen the preview is on: 1600 by
        // 1000 pixels at ratio 2 give 800 by 500.
        if (kind != LibraryMediaKind::gif && scale > 0)
            size /= scale;
        if (size.isEmpty())
            return;
        self->m_content->size = size;
        self->m_view->setContentSize(size);
        self->place();
    });
}

void CapturePreview::watch()
{
    if (m_watching)
        return;
    m_watching = true;
    // A filter on the application sees events for all its widgets, which is how clicks in the
    // program's other windows are noticed.
    qApp->installEventFilter(this);
    m_outside->start();
    m_connections << connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            close();
    });
    // The window is remembered apart from the placement, because show() replaces the placement
    // before unwatch() removes the filter from the old window.
    if (m_placement && m_placement->kind == Placement::Kind::over && m_placement->window) {
        m_watchedWindow = m_placement->window;
        m_watchedWindow->installEventFilter(this);
        m_connections << connect(m_watchedWindow, &QObject::destroyed, this, &CapturePreview::close);
    }
}

void CapturePreview::unwatch()
{
    if (!m_watching)
        return;
    m_watching = false;
    qApp->removeEventFilter(this);
    m_outside->stop();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow.clear();
}

bool CapturePreview::eventFilter(QObject *watched, QEvent *event)
{
    // Closing or hiding the window underneath ends the preview. False lets the window handle the
    // event as usual.
    if (watched == m_watchedWindow && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) {
        close();
        return false;
    }
    // Qt delivers a press to the native window object as well as to the widget; only widgets are
    // looked at, which the cast below also requires.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Clicks on the picture and its buttons keep the preview; any other click of ours closes it. The
    // click still does its own work where it landed.
    if (m_panel && widget->window() == m_panel.data()) {
        // Mapped from the global position, since the event's own coordinates belong to whichever
        // widget was pressed. A press in the panel's margin counts as outside.
        const QPoint inPanel = m_panel->mapFromGlobal(mouse->globalPosition().toPoint());
        const QRect visible = m_panel->rect().adjusted(margin, margin, -margin, -margin);
        if (visible.contains(inPanel))
            return false;
    }
    close();
    return false;
}

void CapturePreview::close()
{
    if (!m_content)
        return;
    // Cleared before the handler and the signal run, so a close() called from either returns at
    // once.
    m_content.reset();
    ++m_loadGeneration;
    unwatch();
    // Kept for finish(), which acts only if no show() or close() has raised the counter since.
    const quint64 generation = ++m_generation;
    CloseHandler onClose = std::exchange(m_onClose, nullptr);
    m_onPin = nullptr;
    if (onClose)
        onClose();
    Q_EMIT shownChanged(false);
    if (!m_panel)
        return;
    const auto finish = [this, generation] {
        if (generation != m_generation || !m_panel)
            return;
        m_panel->hidePanel();
        m_view->setContent(std::nullopt);
        m_view->setImage({});
    };
    m_fade->stop();
    if (Motion::reduceMotion()) {
        finish();
        return;
    }
    m_fade->setDuration(fadeOutMs);
    // Starts from the present opacity, so closing halfway through the fade-in does not flash to
    // full first.
    m_fade->setStartValue(m_panel->windowOpacity());
    m_fade->setEndValue(0.0);
    // The same animation also fades the panel in, so the hook that hides it must belong to this
    // fade alone. Deleting the helper object removes its connections.
    auto *once = new QObject(this);
    connect(m_fade, &QVariantAnimation::finished, once, [once, finish] {
        finish();
        once->deleteLater();
    });
    // A show during the fade stops the animation; the stale hook then goes with the next one.
    connect(m_fade, &QVariantAnimation::stateChanged, once, [once](QAbstractAnimation::State state) {
        // At a natural end Qt sends stateChanged before finished. deleteLater() waits for the
        // event loop, so finish() still runs, and asking for the deletion twice does no harm.
        if (state == QAbstractAnimation::Stopped)
            once->deleteLater();
    });
    m_fade->start();
}

void CapturePreview::pin()
{
    if (!m_content || !m_onPin || !m_panel)
        return;
    // Content, geometry and handler are copied before close(), which clears the content and the
    // handler. The handler then runs with the preview already closed.
    const Content content = *m_content;
    const QRect box = m_panel->geometry().adjusted(margin, margin, -margin, -margin);
    // The picture's place in global coordinates, with the margin taken off; it stays nullopt while
    // the size is not yet known.
    std::optional<QRectF> mediaFrame;
    if (!content.size.isEmpty())
        mediaFrame = CapturePreviewLayout::mediaRect(content.size, box.size()).translated(box.topLeft());
    PinHandler onPin = m_onPin;
    close();
    onPin(content, mediaFrame);
}
