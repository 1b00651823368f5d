#include "Framewright/Capture/DesktopCovers.h"

#include "FramewrightCore/Layout/DesktopCoverFrame.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/DesktopSettings.h"
#include "Platform/Screens/ScreenList.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Platform/X11/Windows/WorkspaceWatch.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <memory>

namespace {

constexpr int watchMilliseconds = 250;
constexpr int idleTicksToEnd = 2;
// Covers must have been in front this long to be in a still.
constexpr qint64 settleMilliseconds = 16;
constexpr qint64 compositedSettleMilliseconds = 80;
// A still waits at most this long for covers to draw themselves.
constexpr int paintWaitMilliseconds = 500;
constexpr qint64 refillAfterMilliseconds = 600 * 1000;

QSet<quint32> displayIDs(const QList<ScreenDescription> &screens)
{
    QSet<quint32> ids;
    for (const ScreenDescription &s : screens)
        ids.insert(s.displayID);
    return ids;
}

} // namespace

DesktopCover::DesktopCover(const QRect &geometry, const QList<QRect> &screens, QScreen *screen)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Desktop Cover"));
    if (screen) {
        create();
        windowHandle()->setScreen(screen);
    }
    const QRect frame = DesktopCoverFrame::around(geometry, screens);
    m_screenArea = QRect(geometry.topLeft() - frame.topLeft(), geometry.size());
    setGeometry(frame);
}

void DesktopCover::setFill(const WallpaperFill &fill)
{
    m_fill = fill;
    update();
}

void DesktopCover::showInFront()
{
    if (isVisible())
        return;
    create();
    // Mapping again before the window manager has let go of the last map would race its tidying up.
    FloatingWindowHints::waitUntilWithdrawn(windowHandle(), 200);
    // A window manager drops its hints when a window is withdrawn: they are set before every map.
    FloatingWindowHints::apply(windowHandle(), FloatingWindowHints::Stacking::below);
    show();
}

void DesktopCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill.color.value_or(QColor(Qt::black)));
    if (!m_fill.image.isNull()) {
        // Fills the screen, cropped to keep the picture's proportions.
        const QSizeF area(m_screenArea.size());
        const QSizeF drawn = QSizeF(m_fill.image.size()).scaled(area, Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF(m_screenArea.topLeft())
                + QPointF((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2),
            drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_fill.image);
    }
    if (!m_painted) {
        m_painted = true;
        Q_EMIT painted();
    }
}

void DesktopCover::hideEvent(QHideEvent *event)
{
    m_painted = false;
    QWidget::hideEvent(event);
}

DesktopCovers::DesktopCovers(std::unique_ptr<CoveredDesktop> desktop, QObject *parent)
    : QObject(parent), m_desktop(std::move(desktop)), m_lastSettings(m_desktop->settings())
{
    m_clock.start();
    m_captureWatch.setInterval(watchMilliseconds);
    connect(&m_captureWatch, &QTimer::timeout, this, [this] {
        if (m_whileCapturing && m_whileCapturing()) {
            m_idleChecks = 0;
            return;
        }
        if (++m_idleChecks >= idleTicksToEnd)
            captureEnded();
    });
}

DesktopCovers::~DesktopCovers()
{
    m_captureWatch.stop();
    qDeleteAll(m_covers);
}

std::unique_ptr<DesktopCovers> DesktopCovers::make(
    std::unique_ptr<CoveredDesktop> desktop, PreferencesStore &preferences, QObject *parent)
{
    auto covers = std::make_unique<DesktopCovers>(std::move(desktop), parent);
    DesktopCovers *self = covers.get();
    auto *app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, self, &DesktopCovers::screensChanged);
    connect(app, &QGuiApplication::screenRemoved, self, &DesktopCovers::screensChanged);
    const auto watchScreen
        = [self](QScreen *screen) { connect(screen, &QScreen::geometryChanged, self, &DesktopCovers::screensChanged); };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(app, &QGuiApplication::screenAdded, self, watchScreen);
    auto *workspaces = new WorkspaceWatch(self);
    connect(workspaces, &WorkspaceWatch::workspaceChanged, self, &DesktopCovers::workspaceChanged);
    connect(&preferences, &PreferencesStore::valuesChanged, self, &DesktopCovers::settingsChanged);
    return covers;
}

bool DesktopCovers::hidesIconsWhileCapturing() const
{
    return m_desktop->settings().hideIconsWhileCapturing;
}

DesktopCover *DesktopCovers::build(const ScreenDescription &screen)
{
    QList<QRect> screens;
    for (const ScreenDescription &each : m_desktop->screens())
        screens.append(each.geometry);
    return new DesktopCover(screen.geometry, screens, ScreenList::qtScreen(screen.displayID));
}

void DesktopCovers::prepare(std::function<void()> done)
{
    if (hidesIconsWhileCapturing() && m_covers.isEmpty() && !m_shownByUser && !m_shownForCapture) {
        for (const ScreenDescription &screen : m_desktop->screens()) {
            DesktopCover *cover = build(screen);
            m_covers.insert(screen.displayID, cover);
            cover->setFill(m_desktop->wallpaper(screen.displayID));
        }
        m_filledAt = m_clock.elapsed();
    }
    if (done)
        done();
}

void DesktopCovers::hideIconsForCapture(std::function<bool()> whileCapturing, std::function<void()> done)
{
    if (!hidesIconsWhileCapturing() || m_shownForCapture) {
        if (done)
            done();
        return;
    }
    m_shownForCapture = true;
    if (m_covers.isEmpty()
        || displayIDs(m_desktop->screens()) != QSet<quint32>(m_covers.keyBegin(), m_covers.keyEnd())) {
        showCovers();
    } else if (!m_shownByUser) {
        for (DesktopCover *cover : std::as_const(m_covers))
            cover->showInFront();
        m_coveredAt = m_clock.elapsed();
    }
    m_whileCapturing = std::move(whileCapturing);
    m_idleChecks = 0;
    m_captureWatch.start();
    if (done)
        done();
}

void DesktopCovers::captureEnded()
{
    m_captureWatch.stop();
    m_whileCapturing = nullptr;
    m_shownForCapture = false;
    if (m_shownByUser)
        return;
    hideCovers();
    if (m_filledAt && m_clock.elapsed() - *m_filledAt > refillAfterMilliseconds) {
        QPointer<DesktopCovers> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->fillCovers();
        });
    }
}

void DesktopCovers::waitUntilCovered(std::function<void()> done)
{
    if (!(m_shownByUser || m_shownForCapture) || m_covers.isEmpty()) {
        if (done)
            done();
        return;
    }
    // A cover is in the display's stills once it is mapped and has drawn itself, and 16 ms have passed.
    auto remaining = std::make_shared<int>(0);
    auto finished = std::make_shared<bool>(false);
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    QPointer<DesktopCovers> self(this);
    const auto settle = [self, finished, once] {
        if (*finished)
            return;
        *finished = true;
        // Measured from the later of the covers going up and their last drawing; a compositor
        // puts a drawing on screen a few frames later still.
        qint64 wait = 0;
        if (self) {
            const qint64 since = std::max(self->m_coveredAt, self->m_paintedAt);
            const qint64 pause
                = FloatingWindowHints::compositorRunning() ? compositedSettleMilliseconds : settleMilliseconds;
            wait = std::max<qint64>(0, since + pause - self->m_clock.elapsed());
        }
        QTimer::singleShot(int(wait), [once] {
            if (*once)
                (*once)();
        });
    };
    for (DesktopCover *cover : std::as_const(m_covers)) {
        if (!cover->isVisible() || cover->hasPainted())
            continue;
        ++*remaining;
        connect(
            cover, &DesktopCover::painted, this,
            [this, remaining, settle] {
                m_paintedAt = m_clock.elapsed();
                if (--*remaining == 0)
                    settle();
            },
            Qt::SingleShotConnection);
    }
    if (*remaining == 0)
        settle();
    else
        QTimer::singleShot(paintWaitMilliseconds, this, settle);
}

void DesktopCovers::toggle()
{
    m_shownByUser = !m_shownByUser;
    if (m_shownByUser)
        showCovers();
    else if (!m_shownForCapture)
        hideCovers();
}

void DesktopCovers::showCovers()
{
    for (const ScreenDescription &screen : m_desktop->screens()) {
        DesktopCover *cover = m_covers.value(screen.displayID);
        if (!cover) {
            cover = build(screen);
            m_covers.insert(screen.displayID, cover);
        }
        cover->setFill(m_desktop->wallpaper(screen.displayID));
        if (!m_shownByUser && !m_shownForCapture) {
            hideCovers();
            return;
        }
        cover->showInFront();
    }
    m_filledAt = m_clock.elapsed();
    m_coveredAt = m_clock.elapsed();
}

void DesktopCovers::hideCovers()
{
    for (DesktopCover *cover : std::as_const(m_covers))
        cover->hide();
}

void DesktopCovers::fillCovers()
{
    for (auto it = m_covers.cbegin(); it != m_covers.cend(); ++it)
        it.value()->setFill(m_desktop->wallpaper(it.key()));
    m_filledAt = m_clock.elapsed();
}

void DesktopCovers::removeCovers()
{
    for (DesktopCover *cover : std::as_const(m_covers)) {
        cover->hide();
        cover->deleteLater();
    }
    m_covers.clear();
}

void DesktopCovers::stopCaptureWatch()
{
    m_captureWatch.stop();
    m_whileCapturing = nullptr;
}

void DesktopCovers::refresh(bool rebuild)
{
    if (m_covers.isEmpty())
        return;
    const bool up = m_shownByUser || m_shownForCapture;
    if (!up && !hidesIconsWhileCapturing()) {
        removeCovers();
        return;
    }
    if (rebuild)
        removeCovers();
    if (!up) {
        if (!rebuild)
            fillCovers();
        return;
    }
    showCovers();
}

void DesktopCovers::screensChanged()
{
    refresh(true);
}

void DesktopCovers::workspaceChanged()
{
    if (m_desktop->settings().followsSpaces)
        refresh(false);
}

void DesktopCovers::settingsChanged()
{
    const DesktopSettings now = m_desktop->settings();
    if (now == m_lastSettings)
        return;
    m_lastSettings = now;
    if (m_covers.isEmpty())
        prepare({});
    else
        refresh(false);
}
