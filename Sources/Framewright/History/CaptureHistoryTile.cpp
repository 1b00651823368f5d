/*
 * Builds and runs one tile of the strip: it loads the picture and duration, paints them, and turns
 * pointer input into model calls or a file drag. The model holds the focus for all tiles; a tile
 * reports hover to it and reads the answer back through focusChanged, so hovering and keyboard
 * focus share one path. Picture and duration arrive from background futures, each ending in a
 * repaint, and paintEvent has to cope with either being absent. One counter shared by all tiles
 * records open context menus.
 */
#include "Framewright/History/CaptureHistoryTile.h"

#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/History/AppIcons.h"
#include "Framewright/History/CaptureHistoryModel.h"
#include "Framewright/History/CaptureHistoryTileLook.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/QuickAccess/ClickOrDrag.h"
#include "Framewright/QuickAccess/HoverTracker.h"
#include "FramewrightCore/Library/CaptureHistoryFilter.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QFutureWatcher>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

namespace {

// Passed to both the cache lookup and the load in load(), so that the two ask for the same size.
constexpr int thumbnailPixels = 768;
// A count shared by all tiles, raised and lowered around the menu's exec in contextMenuEvent; GUI
// thread only, so it is a plain int.
int openMenus = 0;

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

CaptureHistoryTile::CaptureHistoryTile(const LibraryItem &item, const QString &path, CaptureHistoryModel &model,
    Thumbnails &thumbnails, AppIcons &icons, QWidget *parent)
    : QWidget(parent), m_item(item), m_path(path), m_model(model), m_thumbnails(thumbnails), m_icons(icons)
{
    // With the present constants this is 228 × 194: 208 + 2 × 10 across, and 10 + 130 + 12 + 32 +
    // 10 down. The 12 is the gap below the picture and the 32 the band shared by the age and the
    // Restore button; paintEvent repeats both numbers when it places the age, so change them
    // together.
    setFixedSize(pictureSize.width() + 2 * margin, margin + pictureSize.height() + 12 + 32 + margin);
    setAccessibleName(CaptureHistoryTileLook::accessibleLabel(m_item, QDateTime::currentDateTime(), QLocale()));
    m_restore = new HUDButton(QStringLiteral("Restore"), this);
    m_restore->setIcon(SymbolIcons::icon(QStringLiteral("arrow.uturn.backward")));
    m_restore->setProminent(true);
    m_restore->setFocusPolicy(Qt::NoFocus);
    m_restore->setToolTip(QStringLiteral("Bring it back as a Quick Access card (Return)"));
    // The button needs its final size before the move below, which centres it from its own width
    // and height.
    m_restore->adjustSize();
    m_restore->move(
        (width() - m_restore->width()) / 2, margin + pictureSize.height() + 12 + (32 - m_restore->height()) / 2);
    // Hidden until activeChanged finds this tile focused; the button and the age take the same
    // band.
    m_restore->hide();
    connect(m_restore, &QAbstractButton::clicked, this, [this] { m_model.restore(m_item); });

    // Leaving clears the focus only if it is still this tile's. If the next tile has already taken
    // it, or the arrow keys have moved it on, clearing it here would wipe out the newer focus.
    auto *hover = new HoverTracker(this);
    connect(hover, &HoverTracker::hoverChanged, this, [this](bool inside) {
        if (inside)
            m_model.setFocused(m_item.id);
        else if (m_model.focused() == m_item.id)
            m_model.setFocused(std::nullopt);
    });
    // The signal goes to every tile, and each one compares the model's focus with its own id. That
    // way the tile losing the focus and the one gaining it both update.
    connect(&m_model, &CaptureHistoryModel::focusChanged, this, &CaptureHistoryTile::activeChanged);
    // The age is read again every minute.
    auto *age = new QTimer(this);
    age->start(60000);
    connect(age, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    load();
}

bool CaptureHistoryTile::menuOpen()
{
    return openMenus > 0;
}

// The tile keeps no active flag of its own: the model's focus is the single source, so two tiles
// with different ids cannot both be active. An empty focus matches no tile.
bool CaptureHistoryTile::isActive() const
{
    return m_model.focused() == m_item.id;
}

void CaptureHistoryTile::activeChanged()
{
    m_restore->setVisible(isActive());
    update();
}

// Takes the picture from the cache if it is there, so that the first paint already has it;
// otherwise it loads in the background and repaints on arrival. Called once, at the end of the
// constructor.
void CaptureHistoryTile::load()
{
    const QImage cached = m_thumbnails.cachedImage(m_path, thumbnailPixels);
    if (!cached.isNull()) {
        m_image = cached;
    } else {
        // The watcher is a child of the tile, so a tile scrolled out of reach takes it along and
        // the callback cannot run on a deleted tile.
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
            watcher->deleteLater();
            // A future can finish cancelled or without a result, and result() must not be called
            // then. The tile in that case keeps its placeholder.
            if (!watcher->isCanceled() && watcher->future().resultCount() > 0) {
                m_image = watcher->result();
                update();
            }
        });
        // Set after the connection, so that a future that finishes quickly cannot do so unheard.
        watcher->setFuture(m_thumbnails.image(m_path, m_item.kind, thumbnailPixels));
    }
    // Still images have no duration to fetch. For movies and GIFs the lookup runs independently of
    // the picture, and either may finish first.
    if (m_item.kind == LibraryMediaKind::image)
        return;
    auto *info = new QFutureWatcher<LibraryMediaInfo>(this);
    connect(info, &QFutureWatcher<LibraryMediaInfo>::finished, this, [this, info] {
        info->deleteLater();
        if (!info->isCanceled() && info->future().resultCount() > 0) {
            m_duration = info->result().duration;
            update();
        }
    });
    info->setFuture(m_thumbnails.info(m_item, m_path));
}

// Paints from back to front: shadow, placeholder, picture and caption clipped to the rounded
// shape, hairline, badge, then the ring or the age. The order matters, since the badge and the
// ring reach beyond the picture and must come after the clip is lifted.
void CaptureHistoryTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool active = isActive();
    QRectF picture = QRectF(pictureRect());
    // The lift grows the picture by 3% about its centre: 208 becomes 214.24, about 3.1 pixels more
    // on either side. With the ring's 4 pixels that is about 7.1, which still fits the margin of
    // 10.
    if (active && !Motion::reduceMotion()) {
        const QPointF centre = picture.center();
        picture.setSize(picture.size() * 1.03);
        picture.moveCenter(centre);
    }
    const QPainterPath shape = rounded(picture, 12);
    // Shadow: deeper while active.
    painter.fillPath(rounded(picture.translated(0, active ? 5 : 2), 12), QColor(0, 0, 0, active ? 40 : 22));
    // The opaque window colour hides the shadow under the picture, and a 6% tint of the text
    // colour marks the place until the image arrives. Both also show through transparent parts of
    // a capture.
    QColor placeholder = palette().color(QPalette::WindowText);
    placeholder.setAlphaF(0.06f);
    painter.fillPath(shape, palette().color(QPalette::Window));
    painter.fillPath(shape, placeholder);
    painter.save();
    painter.setClipPath(shape);
    if (!m_image.isNull()) {
        const auto anchor = CaptureHistoryTileLook::anchor(m_item, m_image.size());
        // The crop is in the thumbnail's own pixels. The lift keeps the proportions of the tile,
        // so the same part of the capture shows whether or not it is active.
        painter.drawImage(picture, m_image, CaptureHistoryTileLook::crop(m_image.size(), picture.size(), anchor));
    }
    if (m_item.kind != LibraryMediaKind::image) {
        // The shade runs from clear to dark over the lowest 28 pixels, which keeps the white
        // caption legible on bright pictures. The text starts 26 pixels in: 9 of inset, 12 of
        // symbol and 5 of gap.
        const QRectF strip(picture.left(), picture.bottom() - 28, picture.width(), 28);
        QLinearGradient shade(strip.topLeft(), strip.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 153));
        painter.fillRect(strip, shade);
        const QString symbol = m_item.kind == LibraryMediaKind::gif ? QStringLiteral("arrow.triangle.2.circlepath")
                                                                    : QStringLiteral("video.fill");
        SymbolIcons::fallbackIcon(symbol, Qt::white)
            .paint(&painter, QRect(int(strip.left()) + 9, int(strip.center().y()) - 6, 12, 12));
        QFont caption = font();
        caption.setPixelSize(11);
        caption.setWeight(QFont::DemiBold);
        painter.setFont(Theme::tabular(caption));
        painter.setPen(Qt::white);
        painter.drawText(strip.adjusted(9 + 12 + 5, 0, -9, 0), Qt::AlignLeft | Qt::AlignVCenter,
            CaptureHistoryTileLook::mediaLabel(m_item.kind, m_duration));
    }
    painter.restore();
    painter.setPen(QPen(Theme::isDark(palette()) ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31), 0.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's 0.5 width, so that the line stays within the picture's edge.
    painter.drawPath(rounded(picture.adjusted(0.25, 0.25, -0.25, -0.25), 12));
    if (m_item.app) {
        // The badge is 30 pixels square and hangs 7 pixels over the picture's lower right corner.
        // On a lifted tile it ends at 221 + 7 = 228, exactly the widget's width, so a larger lift
        // or overhang needs a larger margin.
        const QIcon badge = m_icons.icon(*m_item.app);
        if (!badge.isNull())
            badge.paint(&painter, QRect(int(picture.right()) - 30 + 7, int(picture.bottom()) - 30 + 7, 30, 30));
    }
    if (active) {
        painter.setPen(QPen(Theme::accentInk().resolve(palette()), 2.5));
        // The path lies 2.75 pixels outside the picture, so the outer edge of the 2.5 pen is 4
        // pixels out; the radius of 16 is the picture's 12 plus those 4.
        painter.drawPath(rounded(picture.adjusted(-4 + 1.25, -4 + 1.25, 4 - 1.25, 4 - 1.25), 16));
    } else {
        QFont ageFont = font();
        ageFont.setPixelSize(12);
        painter.setFont(Theme::tabular(ageFont));
        painter.setPen(Theme::ink2().resolve(palette()));
        painter.drawText(QRect(0, margin + pictureSize.height() + 12, width(), 32), Qt::AlignCenter,
            CaptureHistoryFormat::ago(m_item.createdAt, QDateTime::currentDateTime(), QLocale()));
    }
}

// Only notes where a left press on the picture began; mouseMoveEvent decides whether it becomes a
// drag. Presses on the margin or the age start nothing.
void CaptureHistoryTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint()))
        m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void CaptureHistoryTile::mouseMoveEvent(QMouseEvent *event)
{
    // The position outlives a press that never became a drag, so the button state is tested too;
    // otherwise merely moving the pointer later could start one.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton)
        || !ClickOrDrag::startsDrag(QPointF(*m_pressAt), event->position()))
        return QWidget::mouseMoveEvent(event);
    // Cleared before exec, which does not return until the drop, so that one press starts at most
    // one drag.
    m_pressAt.reset();
    // The stored file itself, offered for copying only: a move would take it out of the library.
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(m_path) });
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // Fitted into 160 × 100 with its proportions kept: a 768 × 432 thumbnail becomes 160 × 90.
    // Without a loaded picture the drag goes ahead without this pixmap.
    if (!m_image.isNull())
        drag->setPixmap(
            QPixmap::fromImage(m_image.scaled(QSize(160, 100), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void CaptureHistoryTile::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pictureRect().contains(event->position().toPoint())) {
        m_model.restore(m_item);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// Builds a fresh menu for each request and blocks in exec until it closes. Images get Annotate and
// Pin to Screen; movies and GIFs get Play, which goes through the same open call as Annotate.
void CaptureHistoryTile::contextMenuEvent(QContextMenuEvent *event)
{
    // The actions run while exec spins its own event loop, in which the model may go away. They
    // therefore hold a copy of the item and a guarded pointer, and do nothing once the model is
    // gone.
    const LibraryItem item = m_item;
    QPointer<CaptureHistoryModel> model(&m_model);
    QMenu menu(this);
    const bool image = item.kind == LibraryMediaKind::image;
    // The menu is the connection's context, so the actions and their captured copies end with it.
    const auto add = [&menu](const QString &title, std::function<void()> action) {
        QObject::connect(menu.addAction(title), &QAction::triggered, &menu, std::move(action));
    };
    add(QStringLiteral("Restore"), [model, item] {
        if (model)
            model->restore(item);
    });
    add(image ? QStringLiteral("Annotate") : QStringLiteral("Play"), [model, item] {
        if (model)
            model->open(item);
    });
    menu.addSeparator();
    add(QStringLiteral("Copy"), [model, item] {
        if (model)
            model->actions().copy({ item });
    });
    add(QStringLiteral("Save"), [model, item] {
        if (model)
            model->actions().save({ item });
    });
    add(QStringLiteral("Rename\u2026"), [model, item] {
        if (model)
            model->rename(item);
    });
    if (image) {
        add(QStringLiteral("Pin to Screen"), [model, item] {
            if (model)
                model->actions().pin(item, std::nullopt);
        });
    }
    add(QStringLiteral("Show in Folder"), [model, item] {
        if (model)
            model->showInFolder(item);
    });
    menu.addSeparator();
    add(QStringLiteral("Move to Trash"), [model, item] {
        if (model)
            model->actions().moveToTrash({ item });
    });
    // The count changes before each signal, so a listener that asks menuOpen() from menuShown gets
    // the state just announced.
    ++openMenus;
    Q_EMIT menuShown(true);
    menu.exec(event->globalPos());
    --openMenus;
    Q_EMIT menuShown(false);
}
