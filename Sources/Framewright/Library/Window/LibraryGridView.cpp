/*
 * Shows the library's captures as a scrolling grid painted straight onto one viewport, and turns
 * mouse and key input into calls on the model or signals. relayout() copies the displayed items
 * and builds the geometry that painting, hit tests and scrolling read; those work in content
 * coordinates, shifted by the scroll bar's value. Painting takes pictures and facts from the
 * thumbnail cache and asks for absent ones, whose arrival repaints the tiles that waited. A mouse
 * press prepares the files of a possible drag, so they may be ready once the pointer has moved far
 * enough.
 */
#include "Framewright/Library/Window/LibraryGridView.h"

#include "FramewrightCore/Concurrency/LaterTurn.h"

#include "Framewright/Design/StackedDragImage.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/Window/LibraryViewTexts.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/Search/SearchGlow.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "Platform/Keys/FirstPresses.h"

#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int wellRadius = 10;
// The orange of warnings, for the mark of a damaged record.
QColor damageColor()
{
    return QColor(255, 149, 0);
}
// LibraryGridLayout::heroWellHeight() counts two of these insets as its 16, so the two have to
// change together.
constexpr int wellInset = 8;

// Starts from Theme::tabular() and sets size and weight on a copy; the caller's font is untouched.
QFont sized(const QFont &base, qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = Theme::tabular(base);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The grid's text styles, shared by the paint and by the fonts' loading ahead of it.
namespace GridFonts {

QFont heading(const QFont &base)
{
    return sized(base, 20, QFont::DemiBold);
}

QFont meta(const QFont &base)
{
    return sized(base, 8.5);
}

QFont badge(const QFont &base)
{
    return sized(base, 8, QFont::DemiBold);
}

QFont time(const QFont &base, bool hero)
{
    return sized(base, hero ? 11 : 8.5, QFont::DemiBold);
}

QFont detail(const QFont &base, bool hero)
{
    return sized(base, hero ? 10 : 8.5);
}

} // namespace GridFonts

// Every bit of a colour, for the keys of painted pieces.
QString colorKey(const QColor &color)
{
    return QString::number(quint64(color.rgba64()), 16);
}

// Room for the pieces of about three screens of tiles, so that scrolling back and forth copies them.
qsizetype spriteBytes(const QSize &viewport, qreal ratio)
{
    // Three screens at 4 bytes a pixel, with the ratio squared because it scales both sides. A
    // viewport of 1920 × 1080 gives about 25 million bytes at ratio 1 and four times that at ratio
    // 2. The result stays between 4 and 256 MiB; the constructor's empty size gets the lower
    // bound.
    const double pixels = double(std::max(viewport.width(), 1)) * std::max(viewport.height(), 1) * ratio * ratio;
    return qsizetype(std::clamp(3 * 4 * pixels, 4.0 * 1024 * 1024, 256.0 * 1024 * 1024));
}

// Where a tile's picture sits in its well: fitted, keeping its ratio, inside the well's insets (a
// window capture a little further in).
QRectF pictureFrame(const QRect &well, bool isWindow, QSizeF shown)
{
    // In a well of 179 × 134 a window capture is inset by 8 + 11 = 19 at each side and 8 above and
    // below. That leaves a box of 141 × 118, where a 16:9 picture becomes 141 wide and about 79
    // high, centred.
    const int sideInset = wellInset + (isWindow ? int(std::round(0.06 * well.width())) : 0);
    const QRect box = well.adjusted(sideInset, wellInset, -sideInset, -wellInset);
    shown.scale(QSizeF(box.size()), Qt::KeepAspectRatio);
    return QRectF(box.left() + (box.width() - shown.width()) / 2, box.top() + (box.height() - shown.height()) / 2,
        shown.width(), shown.height());
}

// The size a tile's picture is fitted by without the picture: the capture's pixels, else 16:9.
QSizeF recordedSize(const LibraryItem &item)
{
    // The same test as in LibraryHero::ratio(), so a record without usable sizes is treated alike
    // in the layout and in the paint.
    if (item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1)
        return QSizeF(double(*item.pixelWidth), double(*item.pixelHeight));
    return QSizeF(16, 9);
}
} // namespace

LibraryGridView::LibraryGridView(LibraryModel &model, Thumbnails &thumbnails, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model), m_thumbnails(&thumbnails), m_sprites(spriteBytes(QSize(), 1))
{
    setObjectName(QStringLiteral("libraryGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    setAccessibleName(QStringLiteral("Captures"));
    // Changes of content lay the grid out again, while a new selection or a removal in progress
    // moves no tile and just repaints.
    connect(&m_model, &LibraryModel::contentChanged, this, &LibraryGridView::relayout);
    connect(&m_model, &LibraryModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_model, &LibraryModel::removingChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_model, &LibraryModel::focusChanged, this, &LibraryGridView::scrollToFocus);
    connect(&m_model, &LibraryModel::focusGridRequested, this, [this] {
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
    connect(&m_model, &LibraryModel::dragRequested, this, &LibraryGridView::startDrag);
    // The signals tell of later changes only, so what the model holds already is laid out here.
    relayout();
    onLaterTurn(this, [this] { loadTileFonts(); });
}

const LibraryFileLocation &LibraryGridView::locationOf(const LibraryItem &item)
{
    // The location is asked for once per item and kept until the next relayout(), which clears the
    // table. The returned reference points into that table, so it must not be held across a
    // relayout.
    auto found = m_locations.find(item.id);
    if (found == m_locations.end())
        found = m_locations.insert(item.id, m_model.records().location(item));
    return *found;
}

QIcon LibraryGridView::symbol(const QString &name)
{
    auto found = m_symbols.find(name);
    if (found == m_symbols.end())
        found = m_symbols.insert(name, SymbolIcons::icon(name));
    return *found;
}

// Rebuilds what is derived from the model: the items, their index by id, and the tile geometry. It
// runs on a change of content and on a resize. The cached locations go too, since a record may now
// point to another file, and so do the failed pictures, which gives each of them another try.
void LibraryGridView::relayout()
{
    // A change of the library keeps the scroll position: only the content under it is laid out anew.
    m_items = m_model.displayed();
    m_itemIndex.clear();
    m_locations.clear();
    m_failedPictures.clear();
    for (int i = 0; i < m_items.size(); ++i)
        m_itemIndex.insert(m_items.at(i).id, i);
    // The layout takes ids alone, section by section in display order. The paint finds the item
    // for an id again through m_itemIndex.
    QList<QList<QUuid>> sections;
    for (const LibrarySection &section : m_model.sections()) {
        QList<QUuid> ids;
        ids.reserve(section.items.size());
        for (const LibraryItem &item : section.items)
            ids.append(item.id);
        sections.append(ids);
    }
    double ratio = LibraryHero::defaultRatio;
    if (!m_items.isEmpty()) {
        const LibraryItem &hero = m_items.first();
        // The first displayed item is the hero. Facts count here only if they are cached already;
        // nothing is loaded to lay out the grid.
        ratio = LibraryHero::ratio(hero, m_thumbnails ? m_thumbnails->cachedInfo(locationOf(hero).path) : std::nullopt);
    }
    m_layout = LibrarySectionLayout::make(sections, viewport()->width(), ratio);
    // The model hears of the column count only when it differs. It is stored before the call, so a
    // relayout started from within setColumns() would not announce it again.
    if (m_layout.grid.columns != m_columns) {
        m_columns = m_layout.grid.columns;
        m_model.setColumns(m_columns);
    }
    // The new layout has to be in place by now: a shorter range can move the scroll bar's value,
    // which calls scrollContentsBy() and places the glow from m_layout.
    updateScrollBars();
    viewport()->update();
    placeSearchGlow();
}

void LibraryGridView::updateScrollBars()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // The largest value shows the end of the content at the viewport's lower edge; content that
    // fits gives the range 0 to 0. The bar pulls a value beyond the new range back into it.
    bar->setRange(0, std::max(0, m_layout.height - viewport()->height()));
}

// A font's first use asks fontconfig for it, a millisecond or more each time. The tiles' fonts are
// asked for soon after the grid is made, so that the paint that first needs one (often the one that
// shows the first capture, with the card and the inspector close behind) does not pay for it.
void LibraryGridView::loadTileFonts()
{
    const QFont base = font();
    const QString sample = QStringLiteral("10:45 PM · 1920 × 1080 Scrolling");
    // Measuring the sample makes Qt load the font. These are the styles and sizes the paint uses,
    // so a style added to GridFonts needs an entry here to be loaded ahead.
    for (const QFont &each :
        { GridFonts::heading(base), GridFonts::meta(base), GridFonts::badge(base), GridFonts::time(base, true),
            GridFonts::time(base, false), GridFonts::detail(base, true), GridFonts::detail(base, false) })
        (void)QFontMetrics(each).horizontalAdvance(sample);
}

void LibraryGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The limit follows the viewport and the screen's pixel ratio, and replaces the small one
    // given in the constructor, when the size was not known.
    m_sprites.setByteLimit(spriteBytes(viewport()->size(), devicePixelRatioF()));
    relayout();
}

void LibraryGridView::scrollContentsBy(int, int)
{
    // The paint applies the offset itself, so a scroll needs a repaint and no shifting of pixels.
    // The glow's anchor is a child widget and has to be moved separately.
    viewport()->update();
    placeSearchGlow();
}

void LibraryGridView::setSearch(ScreenshotSearchController *search)
{
    // The first search given stays for the life of the view; a later call, or one with null, does
    // nothing.
    if (m_search || !search)
        return;
    m_search = search;
    // The anchor is found before the glow asks whether its capture is searched.
    connect(search, &ScreenshotSearchController::searchingChanged, this, &LibraryGridView::placeSearchGlow);
    connect(search, &ScreenshotSearchController::stateChanged, this, &LibraryGridView::placeSearchGlow);
    // The glow needs a widget to follow, but tiles have none. This one stands in for the searched
    // tile's picture: it lets the mouse through, takes no focus and paints no background. With
    // nothing to mark it waits outside the viewport at -100, -100.
    m_glowAnchor = new QWidget(viewport());
    m_glowAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_glowAnchor->setAttribute(Qt::WA_NoSystemBackground);
    m_glowAnchor->setFocusPolicy(Qt::NoFocus);
    m_glowAnchor->setGeometry(-100, -100, 1, 1);
    m_glow = new SearchGlow(
        m_glowAnchor, GlassShape::roundedRect(5), [this] { return m_searched; }, 2.5, *search);
    placeSearchGlow();
}

// Finds the first displayed item under search and moves the anchor over its picture, or out of
// sight if there is none. It is called after a relayout, a scroll and a change of the search, as
// each can alter the place or the item.
void LibraryGridView::placeSearchGlow()
{
    if (!m_search || !m_glowAnchor)
        return;
    m_searched.reset();
    // Asked first without an id, so that the items are walked only while a search runs.
    if (m_search->isSearching()) {
        for (const LibraryItem &item : std::as_const(m_items)) {
            if (m_search->isSearching(item.id)) {
                m_searched = item.id;
                break;
            }
        }
    }
    const std::optional<int> index = m_searched ? tileIndex(*m_searched) : std::nullopt;
    if (!index) {
        m_glowAnchor->setGeometry(-100, -100, 1, 1);
        return;
    }
    const LibraryTilePlace &place = m_layout.tiles.at(*index);
    const LibraryItem &item = m_items.at(m_itemIndex.value(*m_searched));
    const QRect well = place.well().translated(0, -verticalScrollBar()->value());
    // Fitted by the recorded size, so the glow has its place before a thumbnail is loaded.
    // Rounding goes outward to whole units, which keeps the entire picture inside the anchor.
    m_glowAnchor->setGeometry(
        pictureFrame(well, item.source == LibraryCaptureSource::window, recordedSize(item)).toAlignedRect());
}

std::optional<int> LibraryGridView::tileIndex(const QUuid &id) const
{
    // The tiles are laid out in the order of the displayed items, so the items' index finds a tile
    // without walking ten thousand of them for each picture that lands.
    const auto found = m_itemIndex.constFind(id);
    // The id is compared as well as the range, so an index that does not match the layout falls
    // through to the slower search instead of naming a wrong tile.
    if (found != m_itemIndex.cend() && *found < m_layout.tiles.size() && m_layout.tiles.at(*found).id == id)
        return *found;
    return m_layout.indexOf(id);
}

std::optional<QRect> LibraryGridView::tileRect(const QUuid &id) const
{
    const std::optional<int> index = tileIndex(id);
    if (!index)
        return std::nullopt;
    // In viewport coordinates; the rectangle lies partly or wholly outside the viewport when the
    // tile is scrolled away.
    return m_layout.tiles.at(*index).frame.translated(0, -verticalScrollBar()->value());
}

void LibraryGridView::scrollToFocus()
{
    const std::optional<QUuid> focus = m_model.focus();
    if (!focus)
        return;
    const std::optional<int> index = tileIndex(*focus);
    if (!index)
        return;
    // By the least distance that brings the tile into view.
    const QRect frame = m_layout.tiles.at(*index).frame;
    QScrollBar *bar = verticalScrollBar();
    // Keeps 8 units of margin. In a viewport 600 high at value 0, a tile whose bottom is at 700
    // moves the bar to 700 + 8 - 600 = 108. A tile already in view with its margins moves nothing.
    const int top = bar->value();
    const int height = viewport()->height();
    if (frame.top() - 8 < top)
        bar->setValue(frame.top() - 8);
    else if (frame.bottom() + 8 > top + height)
        bar->setValue(frame.bottom() + 8 - height);
    viewport()->update();
}

std::optional<int> LibraryGridView::tileAtViewport(const QPoint &point) const
{
    return m_layout.tileAt(point + QPoint(0, verticalScrollBar()->value()));
}

QRect LibraryGridView::moreButtonRect(const QRect &well) const
{
    // QRect::right() is the last column inside the rectangle, hence the + 1. In a well from 0 to
    // 178 the button covers 149 to 172 and leaves 6 free at its right. The paint, the click and
    // the tooltip share this rectangle.
    return QRect(well.right() - 6 - 24 + 1, well.top() + 6, 24, 24);
}

QRect LibraryGridView::noteMarkRect(const QRect &well) const
{
    return QRect(well.right() - 6 - 22 + 1, well.bottom() - 6 - 22 + 1, 22, 22);
}

void LibraryGridView::updateTiles(const QSet<QUuid> &ids)
{
    // Only those tiles change, and only in their own frames (the selection ring reaches 4 points
    // beyond them); a tile scrolled out of view is left alone.
    for (const QUuid &id : ids) {
        if (const std::optional<QRect> frame = tileRect(id))
            viewport()->update(frame->adjusted(-6, -6, 6, 6));
    }
}

// Returns the best picture at hand without waiting, and starts a load when the wanted size is not
// cached. Tiles that wait for the same file and size share one load: m_pendingPictures maps the
// key to their ids, and the finished load repaints them all. A null image means nothing is cached
// yet, and the caller paints a placeholder.
QImage LibraryGridView::picture(const LibraryItem &item, const QString &path, int pixels)
{
    if (!m_thumbnails)
        return {};
    const QImage cached = m_thumbnails->cachedImage(path, pixels);
    if (!cached.isNull())
        return cached;
    // The picture is drawn from the cache only, so a picture that arrives late for a tile that now
    // shows another file is never drawn on it.
    const QString key = Thumbnails::key(path, pixels);
    // A failed load is not started again by the next paint, which would otherwise repeat it
    // endlessly, as each finished load repaints its tiles. relayout() clears the mark.
    if (m_failedPictures.contains(key))
        return m_thumbnails->cachedImage(path);
    auto waiting = m_pendingPictures.find(key);
    if (waiting == m_pendingPictures.end()) {
        waiting = m_pendingPictures.insert(key, {});
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
            // Taken out before the repaint, so the key no longer counts as loading when the tile
            // is painted again.
            const QSet<QUuid> ids = m_pendingPictures.take(key);
            watcher->deleteLater();
            // The count is checked first because a cancelled load may have no result to read. A
            // null image counts as a failure too.
            if (watcher->future().resultCount() == 0 || watcher->result().isNull())
                m_failedPictures.insert(key);
            updateTiles(ids);
        });
        // Set after connecting, so the finish is not missed. The watcher reports through the event
        // loop, so the id added below is in the set before the handler takes it, even if the
        // future is done already.
        watcher->setFuture(m_thumbnails->image(path, item.kind, pixels));
    }
    waiting->insert(item.id);
    // While the right size loads, any cached size of the same file stands in.
    return m_thumbnails->cachedImage(path);
}

void LibraryGridView::requestInfo(const LibraryItem &item, const QString &path)
{
    // Works as picture() does, but keyed by the path alone, since a file's facts do not depend on
    // a tile's size.
    if (!m_thumbnails || m_thumbnails->cachedInfo(path))
        return;
    auto waiting = m_pendingInfos.find(path);
    if (waiting == m_pendingInfos.end()) {
        waiting = m_pendingInfos.insert(path, {});
        auto *watcher = new QFutureWatcher<LibraryMediaInfo>(this);
        connect(watcher, &QFutureWatcher<LibraryMediaInfo>::finished, this, [this, watcher, path] {
            const QSet<QUuid> ids = m_pendingInfos.take(path);
            watcher->deleteLater();
            updateTiles(ids);
        });
        watcher->setFuture(m_thumbnails->info(item, path));
    }
    waiting->insert(item.id);
}

void LibraryGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int offset = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    for (const LibraryHeadingPlace &heading : m_layout.headings) {
        if (heading.frame.translated(0, -offset).intersects(dirty))
            paintHeading(painter, heading, offset);
    }
    // QRect::bottom() is the last row inside, while tilesBetween() wants the row after it. Tiles
    // outside the band are not painted, so they request no pictures either.
    const auto [first, last] = m_layout.tilesBetween(dirty.top() + offset, dirty.bottom() + 1 + offset);
    for (int i = first; i < last; ++i)
        paintTile(painter, m_layout.tiles.at(i), offset);
}

// The sign's side is 40 percent of the picture's shorter side, kept between 14 and 36: a picture
// 79 high gets a sign of about 32, one 201 high gets 36. The painter's state is restored because
// the tile's other marks follow with the same painter.
void LibraryGridView::paintDamageMark(QPainter &painter, const QRectF &target)
{
    // A warning sign in the middle of the empty picture: the record is kept, but its file is not one
    // the library will read or touch.
    const qreal side = std::clamp(std::min(target.width(), target.height()) * 0.4, 14.0, 36.0);
    const QRectF sign(target.center().x() - side / 2, target.center().y() - side / 2, side, side);
    QPainterPath triangle;
    triangle.moveTo(sign.center().x(), sign.top());
    triangle.lineTo(sign.right(), sign.bottom());
    triangle.lineTo(sign.left(), sign.bottom());
    triangle.closeSubpath();
    painter.save();
    painter.setPen(QPen(damageColor(), side / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(damageColor());
    painter.drawPath(triangle);
    painter.setPen(QPen(Qt::white, side / 9, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(
        QPointF(sign.center().x(), sign.top() + side * 0.38), QPointF(sign.center().x(), sign.top() + side * 0.68));
    painter.drawPoint(QPointF(sign.center().x(), sign.top() + side * 0.84));
    painter.restore();
}

void LibraryGridView::paintHeading(QPainter &painter, const LibraryHeadingPlace &heading, int offset)
{
    // The layout remembers section numbers while the title comes from the model, so a number past
    // the model's current end is skipped.
    if (heading.section >= m_model.sections().size())
        return;
    const LibrarySection &section = m_model.sections().at(heading.section);
    const QRect frame = heading.frame.translated(0, -offset);
    const QFont title = GridFonts::heading(font());
    painter.setFont(title);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics titleMetrics(title);
    // Title and details share one baseline although their sizes differ. The details start 12 after
    // the title and are cut to the width left, with zero as the least after a long title.
    const int baseline = frame.bottom() - 6;
    painter.drawText(QPoint(frame.left(), baseline), section.title);
    const QFont meta = GridFonts::meta(font());
    painter.setFont(meta);
    painter.setPen(Theme::ink2().resolve(palette()));
    const int metaLeft = frame.left() + titleMetrics.horizontalAdvance(section.title) + 12;
    painter.drawText(QPoint(metaLeft, baseline),
        QFontMetrics(meta).elidedText(section.meta, Qt::ElideRight, std::max(frame.right() - metaLeft, 0)));
}

// Paints one tile from back to front: well, picture or placeholder, marks, ring, caption. Larger
// pieces go through m_sprites, so a repaint can copy them; the key of a piece has to name whatever
// its lambda paints with, or a changed colour would show the old piece. An id that is not among
// the items paints nothing.
void LibraryGridView::paintTile(QPainter &painter, const LibraryTilePlace &place, int offset)
{
    const auto found = m_itemIndex.constFind(place.id);
    if (found == m_itemIndex.cend())
        return;
    const LibraryItem &item = m_items.at(*found);
    // A capture on its way to the trash has faded out.
    if (m_model.removing().contains(item.id))
        return;
    const QPalette &colors = palette();
    const bool dark = Theme::isDark(colors);
    const bool selected = m_model.selection().contains(item.id);
    const bool hovering = m_hovered == item.id;
    const LibraryFileLocation &location = locationOf(item);
    const bool damaged = location.isDamaged();
    const QString path = location.path;
    const QRect well = place.well().translated(0, -offset);

    const QColor raised = Theme::raised().resolve(colors);
    // Fully transparent without hovering, so the plain and the hovered well have different keys.
    const QColor hoverTint
        = hovering ? dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 13) : QColor(Qt::transparent);
    m_sprites.draw(painter, QStringLiteral("well %1 %2").arg(colorKey(raised), colorKey(hoverTint)), QRectF(well),
        [&](QPainter &into) {
            QPainterPath wellShape;
            wellShape.addRoundedRect(QRectF(well), wellRadius, wellRadius);
            into.fillPath(wellShape, raised);
            if (hovering)
                into.fillPath(wellShape, hoverTint);
        });

    // The picture, fitted inside the well's insets; a window capture sits a little further in.
    const bool isWindow = item.source == LibraryCaptureSource::window;
    // Chosen from the well's width, so the hero asks for a larger thumbnail than an ordinary tile.
    const int pixels = LibraryGridLayout::thumbnailPixels(well.width());
    const QImage image = damaged ? QImage() : picture(item, path, pixels);
    // A loaded picture is fitted by its own ratio, a placeholder by the recorded size. Where the
    // two agree, the picture appears in exactly the placeholder's frame.
    const QRectF target = pictureFrame(well, isWindow, image.isNull() ? recordedSize(item) : QSizeF(image.size()));
    const qreal radius = isWindow ? 7 : 2;
    const auto pictureShape = [&] {
        QPainterPath shape;
        shape.addRoundedRect(target, radius, radius);
        return shape;
    };
    // The piece's bounds hold the outline's antialiasing and the window's shadow below it.
    const QRectF pictureBounds = target.adjusted(-2, -2, 2, isWindow ? 5 : 2);
    if (image.isNull()) {
        QColor placeholder = colors.color(QPalette::WindowText);
        placeholder.setAlphaF(0.04f);
        m_sprites.draw(painter, QStringLiteral("placeholder %1 %2").arg(radius).arg(colorKey(placeholder)),
            pictureBounds, [&](QPainter &into) { into.fillPath(pictureShape(), placeholder); });
        if (damaged)
            paintDamageMark(painter, target);
    } else {
        const QColor hairline = isWindow ? QColor(0, 0, 0, 46) : dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 36);
        // The picture's cache key changes with its pixels, so a picture decoded anew is painted anew.
        m_sprites.draw(painter,
            QStringLiteral("picture %1 %2 %3 %4")
                .arg(image.cacheKey())
                .arg(radius)
                .arg(isWindow)
                .arg(colorKey(hairline)),
            pictureBounds, [&](QPainter &into) {
                const QPainterPath shape = pictureShape();
                if (isWindow) {
                    QPainterPath shadow;
                    shadow.addRoundedRect(target.translated(0, 3), radius, radius);
                    into.fillPath(shadow, QColor(0, 0, 0, 30));
                }
                into.save();
                // The clip rounds the picture's corners and is lifted before the outline is drawn:
                // the pen is centred on the edge, and the clip would cut off its outer half.
                into.setClipPath(shape);
                into.drawImage(target, image);
                into.restore();
                into.setPen(QPen(hairline, 0.5));
                into.setBrush(Qt::NoBrush);
                into.drawPath(shape);
            });
    }

    // Marks on the well.
    std::optional<LibraryMediaInfo> info;
    // Facts are asked for when the item is not a still image and its record is not damaged. Until
    // they arrive the badge is made without them, and requestInfo() repaints the tile later.
    if (item.kind != LibraryMediaKind::image && m_thumbnails && !damaged) {
        info = m_thumbnails->cachedInfo(path);
        if (!info)
            requestInfo(item, path);
    }
    const QColor glass = dark ? QColor(40, 40, 44, 210) : QColor(250, 250, 252, 220);
    const QColor ink = colors.color(QPalette::WindowText);
    if (const std::optional<LibraryViewTexts::Badge> badge = LibraryViewTexts::badge(item, info)) {
        const QFont badgeFont = GridFonts::badge(font());
        const int textWidth = QFontMetrics(badgeFont).horizontalAdvance(badge->text);
        // From the left: 7 of padding, a symbol 12 wide, 4 between, the text, and 7 of padding. A
        // text 40 wide gives a plate of 70. The symbol and text offsets below repeat these
        // numbers.
        const QRect plate(well.left() + 6, well.top() + 6, 7 + 12 + 4 + textWidth + 7, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glass);
        painter.drawRoundedRect(plate, 10, 10);
        symbol(badge->symbol).paint(&painter, QRect(plate.left() + 7, plate.top() + 4, 12, 12));
        painter.setFont(badgeFont);
        painter.setPen(ink);
        painter.drawText(plate.adjusted(7 + 12 + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, badge->text);
    }
    if (hovering) {
        const QRect more = moreButtonRect(well);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glass);
        painter.drawEllipse(more);
        painter.setBrush(ink);
        for (int dot = -1; dot <= 1; ++dot)
            painter.drawEllipse(QPointF(more.center().x() + 0.5 + dot * 4.5, more.center().y() + 0.5), 1.4, 1.4);
    }
    if (item.note) {
        const QRect mark = noteMarkRect(well);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glass);
        painter.drawEllipse(mark);
        symbol(QStringLiteral("note.text")).paint(&painter, mark.adjusted(5, 5, -5, -5));
    }

    // The selection ring, 4 points outside the well; a faint one while the pointer is over the tile.
    const qreal ringOpacity = selected ? 1.0 : hovering ? (dark ? 0.35 : 0.2) : 0.0;
    if (ringOpacity > 0) {
        QColor ring = Theme::accentInk().resolve(colors);
        ring.setAlphaF(float(ringOpacity));
        const qreal width = selected ? 2.5 : 1.5;
        // The stroke is drawn half its width inside this rectangle, so its outer edge lies 4
        // outside the well. A selected tile's ring of 2.5 therefore leaves 1.5 between ring and
        // well. updateTiles() repaints 6 around a tile to cover this.
        const QRectF outer = QRectF(well).adjusted(-4, -4, 4, 4);
        m_sprites.draw(painter, QStringLiteral("ring %1 %2").arg(colorKey(ring)).arg(width),
            outer.adjusted(-1, -1, 1, 1), [&](QPainter &into) {
                into.setPen(QPen(ring, width));
                into.setBrush(Qt::NoBrush);
                into.drawRoundedRect(outer.adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
            });
    }

    // The caption: the name a person gave the capture, else the time; then the detail. A long name
    // leaves the detail a third of the line.
    const QRect caption(well.left() + 2,
        well.bottom() + 1 + (place.hero ? LibrarySectionLayout::heroCaptionGap : LibrarySectionLayout::captionGap),
        well.width() - 4, place.hero ? LibrarySectionLayout::heroCaptionHeight : LibrarySectionLayout::captionHeight);
    const QFont timeFont = GridFonts::time(font(), place.hero);
    const std::optional<QString> given = LibraryItems::givenName(item);
    // In a caption 175 wide a given name is cut at 116. The time is not cut; it comes from the
    // creation time in local time, in the locale's short form.
    const QString time = given ? QFontMetrics(timeFont).elidedText(*given, Qt::ElideRight, caption.width() * 2 / 3)
                               : QLocale().toString(item.createdAt.toLocalTime().time(), QLocale::ShortFormat);
    painter.setFont(timeFont);
    painter.setPen(ink);
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, time);
    const QFont detailFont = GridFonts::detail(font(), place.hero);
    painter.setFont(detailFont);
    painter.setPen(Theme::ink2().resolve(colors));
    const QRect detailRect = caption.adjusted(timeWidth + 6, 0, 0, 0);
    painter.drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(detailFont)
            .elidedText(damaged ? QStringLiteral("Damaged") : LibraryViewTexts::detail(item), Qt::ElideRight,
                detailRect.width()));
}

// Decides what a press may become: the menu, a click now, or a click put off until release. It
// also has the drag's files prepared at once. A press on empty space ends with nothing pressed and
// leaves the selection alone.
void LibraryGridView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    m_pressed.reset();
    m_dragStarted = false;
    const std::optional<int> index = tileAtViewport(event->position().toPoint());
    if (!index)
        return;
    const LibraryTilePlace &place = m_layout.tiles.at(*index);
    if (event->button() == Qt::LeftButton) {
        const QRect well = place.well().translated(0, -verticalScrollBar()->value());
        // The button is painted on the hovered tile only, so it reacts only there. Returning
        // before m_pressed is set keeps this press from selecting or dragging the tile.
        if (m_hovered == place.id && moreButtonRect(well).contains(event->position().toPoint())) {
            Q_EMIT menuRequested(place.id, event->globalPosition().toPoint());
            return;
        }
        m_pressed = place.id;
        m_pressPoint = event->position().toPoint();
        // A plain press on a selected tile may start a drag of the whole selection: it selects the
        // tile alone only when released without dragging.
        m_clickOnRelease = event->modifiers() == Qt::NoModifier && m_model.selection().contains(place.id);
        if (!m_clickOnRelease)
            m_model.click(place.id, event->modifiers());
        // What a drag from here would carry: the selection when the tile is in it, else the tile.
        if (m_model.selection().contains(place.id))
            prepareTransfer(m_model.selectedItems());
        else if (const std::optional<LibraryItem> item = m_model.item(place.id))
            prepareTransfer({ *item });
    }
}

void LibraryGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // The drag begins once the horizontal and vertical distance from the press add up to 4, so a
    // slight tremble still counts as a click. m_dragStarted keeps further moves from beginning it
    // again; startDrag() follows from the model's dragRequested signal.
    if (m_pressed && !m_dragStarted && (event->buttons() & Qt::LeftButton)
        && (point - m_pressPoint).manhattanLength() >= 4) {
        m_dragStarted = true;
        if (const std::optional<LibraryItem> item = m_model.item(*m_pressed))
            m_model.beginDrag(*item);
        return;
    }
    const std::optional<int> index = tileAtViewport(point);
    const std::optional<QUuid> hovered = index ? std::optional<QUuid>(m_layout.tiles.at(*index).id) : std::nullopt;
    // Repaints when the pointer enters another tile or empty space, not at each move within one
    // tile.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        viewport()->update();
    }
}

void LibraryGridView::mouseReleaseEvent(QMouseEvent *)
{
    m_transfer.release();
    // The click put off at the press: releasing on one of several selected tiles selects it alone,
    // unless a drag has started.
    if (m_pressed && m_clickOnRelease && !m_dragStarted)
        m_model.click(*m_pressed, Qt::NoModifier);
    m_clickOnRelease = false;
    m_pressed.reset();
    m_dragStarted = false;
}

void LibraryGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press, so m_pressed stays empty and the release that
    // follows does not click again.
    const std::optional<int> index = tileAtViewport(event->position().toPoint());
    if (!index || event->button() != Qt::LeftButton)
        return;
    // The first click of the pair has selected the tile already.
    if (const std::optional<LibraryItem> item = m_model.item(m_layout.tiles.at(*index).id))
        m_model.presenting().open(*item);
}

void LibraryGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const std::optional<int> index = tileAtViewport(event->pos());
    if (!index)
        return;
    Q_EMIT menuRequested(m_layout.tiles.at(*index).id, event->globalPos());
}

void LibraryGridView::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    if (m_hovered) {
        m_hovered.reset();
        viewport()->update();
    }
}

bool LibraryGridView::viewportEvent(QEvent *event)
{
    // Tiles are not widgets, so the tooltip is chosen here by position: the note's text over its
    // mark, or a label over the More button of the hovered tile. Anywhere else an open tooltip is
    // hidden.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<int> index = tileAtViewport(help->pos());
        if (index) {
            const LibraryTilePlace &place = m_layout.tiles.at(*index);
            const QRect well = place.well().translated(0, -verticalScrollBar()->value());
            const std::optional<LibraryItem> item = m_model.item(place.id);
            if (item && item->note && noteMarkRect(well).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), *item->note, viewport());
                return true;
            }
            if (m_hovered == place.id && moreButtonRect(well).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("More actions"), viewport());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LibraryGridView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out, so Enter and the arrows count as plain keys on the keypad
    // too.
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain || modifiers == Qt::KeypadModifier) {
            Q_EMIT openRequested();
            return;
        }
        break;
    case Qt::Key_Space:
        if (plain) {
            Q_EMIT previewToggleRequested();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Delete trashes the selection, as file managers do; Ctrl+Backspace too.
        if ((event->key() == Qt::Key_Delete && plain)
            || (event->key() == Qt::Key_Backspace && modifiers == Qt::ControlModifier)) {
            // A held key repeats; the selection goes to the trash once per press.
            if (FirstPresses::isFirstPress(*event))
                m_model.moveToTrash(m_model.selectedItems());
            return;
        }
        break;
    case Qt::Key_Escape:
        if (plain) {
            bool handled = false;
            // The receiver answers through the pointer to this local variable, so it has to be
            // connected directly; a queued call would come after the variable is gone. Without an
            // answer, Escape clears the selection.
            Q_EMIT escapePressed(&handled);
            if (!handled)
                m_model.clearSelectionByUser();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (plain) {
            const int key = event->key();
            m_model.moveSelection(key == Qt::Key_Left ? LibraryMove::left
                    : key == Qt::Key_Right            ? LibraryMove::right
                    : key == Qt::Key_Up               ? LibraryMove::up
                                                      : LibraryMove::down);
            return;
        }
        break;
    default:
        break;
    }
    // Keys not taken above go to the scroll area; Page Up and Page Down then move by the page step
    // set in updateScrollBars().
    QAbstractScrollArea::keyPressEvent(event);
}

// Gives m_transfer a job that makes the files for these items and passes on their URLs. The ids
// are remembered so that startDrag() can tell whether the prepared files are the ones being
// dragged.
void LibraryGridView::prepareTransfer(const QList<LibraryItem> &items)
{
    QList<QUuid> ids;
    for (const LibraryItem &item : items)
        ids.append(item.id);
    m_transferIDs = ids;
    // The job may run after the view is gone; the guarded pointer is null then and the job ends
    // without calling done.
    QPointer<LibraryGridView> self(this);
    m_transfer.prepare([self, items](std::function<void(QList<QUrl>)> done) {
        if (!self)
            return;
        // Each capture travels as one file under its human name; one that cannot be made is left out.
        self->m_model.copying().namedFilesForTransfer(items, [done = std::move(done)](const auto &files) {
            QList<QUrl> urls;
            for (const LibraryResult<QString> &file : files) {
                if (file)
                    urls.append(QUrl::fromLocalFile(file.value()));
            }
            done(urls);
        });
    });
}

void LibraryGridView::startDrag(const QList<LibraryItem> &items)
{
    QList<QUuid> ids;
    for (const LibraryItem &item : items)
        ids.append(item.id);
    // Prepares again if the drag carries other items, or the same ones in another order, than the
    // press foresaw. The drag then starts in execDrag() with the URLs, or ends in abandonDrag().
    if (ids != m_transferIDs || !m_transfer.prepared())
        prepareTransfer(items);
    // At once when the files were made while the pointer moved, as they mostly are.
    m_transfer.begin([this, items](const QList<QUrl> &urls) { execDrag(items, urls); }, [this] { abandonDrag(); });
}

// Drops the prepared files' record and tells the model that the drag is over, so the next drag
// prepares anew.
void LibraryGridView::abandonDrag()
{
    m_transfer.reset();
    m_transferIDs.clear();
    m_model.endDrag();
}

void LibraryGridView::execDrag(const QList<LibraryItem> &items, const QList<QUrl> &urls)
{
    // Prepared files serve one drag: with the ids cleared, the next drag does not match them.
    m_transferIDs.clear();
    // Happens when no file could be made; a drag without URLs would carry nothing.
    if (urls.isEmpty()) {
        abandonDrag();
        return;
    }
    QList<QImage> pictures;
    // Up to three pictures make the drag image, however many items travel. They come from the
    // cache in whatever size is there, so the drag does not wait for a load.
    for (const LibraryItem &item : items) {
        if (pictures.size() >= 3)
            break;
        const QString path = locationOf(item).path;
        QImage picture = m_thumbnails ? m_thumbnails->cachedImage(path) : QImage();
        if (picture.isNull()) {
            // Without a cached picture the file type's icon stands in, known from the name alone.
            const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
            picture = QIcon::fromTheme(type.iconName(), QFileIconProvider().icon(QAbstractFileIconProvider::File))
                          .pixmap(128)
                          .toImage();
        }
        if (!picture.isNull())
            pictures.append(picture);
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    // The drag takes ownership of the data, and Qt deletes the drag object once it is over, so
    // neither is deleted here.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(StackedDragImage::image(pictures, ratio));
    // The picture is made for the screen's pixel ratio; marking the pixmap with it keeps the drawn
    // size in logical units.
    pixmap.setDevicePixelRatio(ratio);
    drag->setPixmap(pixmap);
    drag->setHotSpot(StackedDragImage::hotSpot);
    // Runs until the drop or a cancel, so the model hears of the end just after. Copy is the only
    // action offered, so a target is not invited to move the files away.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    m_model.endDrag();
    // The button's release ends the drag and need not reach mouseReleaseEvent(), so the pressed
    // tile is forgotten here.
    m_pressed.reset();
}
