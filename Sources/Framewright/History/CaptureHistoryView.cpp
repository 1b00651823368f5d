/*
 * Lays out the strip and keeps it in step with the model. The view owns the header, the empty
 * message and the scroll area; the row inside creates and drops tiles as the visible range moves.
 * Filter buttons only tell the model, and its signals bring the change back through refresh(). The
 * hidden horizontal scroll bar holds the scroll position: followFocus() moves it, and each change
 * of its value makes the row lay out its tiles again.
 */
#include "Framewright/History/CaptureHistoryView.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/History/CaptureHistoryModel.h"
#include "Framewright/History/CaptureHistoryTile.h"
#include "FramewrightCore/Library/CaptureHistoryFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

int tileWidth()
{
    return CaptureHistoryTile::pictureSize.width() + 2 * CaptureHistoryTile::margin;
}

// With the present constants 208 + 22 = 230: pictures stand 22 pixels apart, while the 228 pixel
// wide widgets around them are only 2 apart.
int step()
{
    // The tiles' own margins stand in for part of the spacing.
    return tileWidth() + CaptureHistoryRow::spacing - 2 * CaptureHistoryTile::margin;
}

} // namespace

CaptureHistoryRow::CaptureHistoryRow(
    CaptureHistoryModel &model, Thumbnails &thumbnails, AppIcons &icons, QScrollArea *scroll)
    : QWidget(scroll), m_model(model), m_thumbnails(thumbnails), m_icons(icons), m_scroll(scroll)
{
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CaptureHistoryRow::layoutTiles);
    // The row is as tall as the view it scrolls in, which has its size only once the strip is laid out.
    scroll->viewport()->installEventFilter(this);
    connect(&m_model, &CaptureHistoryModel::itemsChanged, this, &CaptureHistoryRow::layoutTiles);
}

// Only watches for the resize and passes the event on, so the scroll area still handles it.
bool CaptureHistoryRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutTiles();
    return QWidget::eventFilter(watched, event);
}

// For index 0 this is 26 − 10 + 114 = 130, the middle of a picture that starts at the side padding
// of 26; each further index adds 230. Both the placing of tiles and the scrolling to a focused one
// rely on it.
int CaptureHistoryRow::centreOf(int index) const
{
    return sidePadding - CaptureHistoryTile::margin + index * step() + tileWidth() / 2;
}

// Sizes the row for all items but keeps tiles only for those within reach, reusing existing ones
// by id. It may be called at any time and as often as needed: tiles already in place are merely
// moved to where they belong.
void CaptureHistoryRow::layoutTiles()
{
    const QList<LibraryItem> &items = m_model.items();
    const int count = int(items.size());
    const int height = m_scroll->viewport()->height();
    // Ten items need 52 + 9 × 230 + 208 = 2330 pixels; a shorter row is widened to the viewport.
    // This comes before the scroll position is read, because shrinking the row can pull the scroll
    // bar back.
    resize(std::max(count > 0 ? 2 * sidePadding + (count - 1) * step() + CaptureHistoryTile::pictureSize.width() : 0,
               m_scroll->viewport()->width()),
        height);
    const int left = m_scroll->horizontalScrollBar()->value();
    const int right = left + m_scroll->viewport()->width();
    // The visible tiles and one screenful either side.
    const int reach = m_scroll->viewport()->width();
    // Scrolled to 2300 in a viewport 1440 wide, with enough items, this gives 834 / 230 = 3 to
    // 5180 / 230 + 1 = 23. The bounds are clamped to the list; when it is empty, last is −1, the
    // loop does not run and every old tile goes.
    const int first = std::max(0, (left - reach - sidePadding) / step());
    const int last = std::min(count - 1, (right + reach) / step() + 1);
    QHash<QUuid, CaptureHistoryTile *> kept;
    for (int i = first; i <= last; ++i) {
        const LibraryItem &item = items[i];
        // Taken out of the old table, so that what remains there after the loop is exactly what is
        // no longer wanted.
        CaptureHistoryTile *tile = m_tiles.take(item.id);
        // A tile keeps the path it was built with, so a capture whose file name has changed needs
        // a new one.
        if (tile && tile->item().fileName != item.fileName) {
            delete tile;
            tile = nullptr;
        }
        if (!tile) {
            tile = new CaptureHistoryTile(item, m_model.records().filePath(item), m_model, m_thumbnails, m_icons, this);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            tile->show();
        }
        tile->move(centreOf(i) - tileWidth() / 2, topPadding - CaptureHistoryTile::margin);
        kept.insert(item.id, tile);
    }
    // These are out of reach or no longer among the items. They are hidden at once, since the
    // deletion waits for the event loop.
    for (CaptureHistoryTile *gone : std::as_const(m_tiles)) {
        // A tile whose menu is open goes once the menu has closed.
        gone->hide();
        gone->deleteLater();
    }
    m_tiles = kept;
}

CaptureHistoryView::CaptureHistoryView(
    CaptureHistoryModel &model, Thumbnails &thumbnails, AppIcons &icons, const QSize &size, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setFixedSize(size);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(38 + 12);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 12, 14, 0);
    headerRow->addStretch(1);
    auto *group = new QWidget(header);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(3, 3, 3, 3);
    groupRow->setSpacing(2);
    const QList<CaptureHistoryFilter> &filters = CaptureHistoryFilters::allCases();
    for (int i = 0; i < filters.size(); ++i) {
        const CaptureHistoryFilter filter = filters[i];
        auto *button = new HUDButton(CaptureHistoryFilters::title(filter), group);
        button->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(CaptureHistoryFilters::title(filter)).arg(i + 1));
        // The strip's keys are the panel's: no button takes the keyboard (and its arrows) from it.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QAbstractButton::clicked, this, [this, filter] { m_model.setFilter(filter); });
        groupRow->addWidget(button);
        // Kept in the order of allCases(); refresh() matches buttons to filters by index.
        m_filters.append(button);
    }
    headerRow->addWidget(group);
    headerRow->addStretch(1);
    auto *openLibrary = new HUDButton(QStringLiteral("Open Library"), header);
    openLibrary->setIcon(SymbolIcons::icon(QStringLiteral("photo.on.rectangle")));
    openLibrary->setToolTip(QStringLiteral("Every capture, by day, with search"));
    openLibrary->setFocusPolicy(Qt::NoFocus);
    connect(openLibrary, &QAbstractButton::clicked, &m_model, &CaptureHistoryModel::openLibrary);
    // The filters sit in the middle of the whole header, the library button at its end.
    headerRow->addWidget(openLibrary);
    column->addWidget(header);

    m_content = new QStackedWidget(this);
    auto *empty = new QWidget(m_content);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 0, 0, 12);
    emptyColumn->setSpacing(4);
    emptyColumn->addStretch(1);
    m_emptyTitle = new QLabel(empty);
    QFont title = font();
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    m_emptyTitle->setFont(title);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyDetail = new QLabel(empty);
    QFont detail = font();
    detail.setPixelSize(13);
    m_emptyDetail->setFont(detail);
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    QPalette quiet = m_emptyDetail->palette();
    quiet.setColor(QPalette::WindowText, Theme::ink2().resolve(palette()));
    m_emptyDetail->setPalette(quiet);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyDetail);
    emptyColumn->addStretch(1);
    // The message must be added before the scroll area: refresh() selects page 0 for the message
    // and page 1 for the tiles.
    m_content->addWidget(empty);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Hidden, yet still in use: the bars keep the range and value that the row and followFocus()
    // work with.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row sets its own size in layoutTiles(); a resizable widget would be sized by the scroll
    // area instead.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new CaptureHistoryRow(m_model, thumbnails, icons, m_scroll);
    m_scroll->setWidget(m_row);
    m_content->addWidget(m_scroll);
    column->addWidget(m_content, 1);

    connect(&m_model, &CaptureHistoryModel::itemsChanged, this, &CaptureHistoryView::refresh);
    // A new filter starts at the beginning of its row. The contents are refreshed first, so the
    // scroll bar already has the new row to work with.
    connect(&m_model, &CaptureHistoryModel::filterChanged, this, [this] {
        refresh();
        m_scroll->horizontalScrollBar()->setValue(0);
    });
    connect(&m_model, &CaptureHistoryModel::focusChanged, this, &CaptureHistoryView::followFocus);
    refresh();
}

QString CaptureHistoryView::emptyTitle() const
{
    return CaptureHistoryFilters::emptyMessage(m_model.filter());
}

// Tells an empty history from a filter that lets nothing through: all() ignores the filter,
// items() does not.
QString CaptureHistoryView::emptyDetail() const
{
    return m_model.all().isEmpty() ? QStringLiteral("Every screenshot, recording and GIF you take appears here.")
                                   : QStringLiteral("Pick another filter to see the rest.");
}

void CaptureHistoryView::refresh()
{
    const QList<CaptureHistoryFilter> &filters = CaptureHistoryFilters::allCases();
    for (int i = 0; i < m_filters.size(); ++i)
        m_filters[i]->setOn(filters[i] == m_model.filter());
    m_emptyTitle->setText(emptyTitle());
    m_emptyDetail->setText(emptyDetail());
    m_content->setCurrentIndex(m_model.items().isEmpty() ? 0 : 1);
    // The row follows itemsChanged by itself; this call serves filterChanged and the first fill
    // from the constructor.
    m_row->layoutTiles();
}

void CaptureHistoryView::followFocus(bool byKey)
{
    // Only the keyboard scrolls the row: a focus that follows the pointer must not move it under it.
    if (!byKey || !m_model.focused())
        return;
    const QList<LibraryItem> &items = m_model.items();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].id != *m_model.focused())
            continue;
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // Centres the tile as far as the ends allow. With ten items and a viewport of 1440 the
        // maximum is 890: index 0 asks for 130 − 720 = −590 and gets 0, index 9 asks for 2200 −
        // 720 = 1480 and gets 890.
        const int target = std::clamp(m_row->centreOf(i) - m_scroll->viewport()->width() / 2, 0, bar->maximum());
        if (Motion::reduceMotion()) {
            bar->setValue(target);
        } else {
            // No start value is set, so the slide begins at the bar's current position. Each step
            // changes the bar's value, which makes the row create the tiles it passes.
            auto *slide = new QPropertyAnimation(bar, "value", bar);
            slide->setDuration(250);
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->setEndValue(target);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        }
        return;
    }
}

void CaptureHistoryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Translucency is an attribute of the top-level window, so it is asked there and not of this
    // widget.
    GlassBackground::paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), GlassShape::roundedRect(24),
        palette(), window()->testAttribute(Qt::WA_TranslucentBackground));
}
