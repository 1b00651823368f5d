/*
 * Lists the library's filters as rows with counts and keeps the current row and the model's filter
 * in step. A user's choice goes from the row to the model; the model's signals come back through
 * refresh(), which rewrites the counts and moves the current row. m_updating marks row changes
 * made by the code so that they aren't taken for choices. The Recovered row stands outside the
 * filters: while it is chosen, refresh() does nothing.
 */
#include "Framewright/Library/Window/LibrarySidebar.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Design/ThemedRole.h"
#include "Framewright/Library/LibraryModel.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Only filter rows carry this role; headers and the Recovered row are told apart by its absence.
constexpr int filterRole = Qt::UserRole + 1;
constexpr int countRole = Qt::UserRole + 2;

// Draws a filter's count at the row's trailing edge; a count of 0 shows nothing.
class CountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class paints the background, icon and title first, so the count lands on top of
        // them.
        QStyledItemDelegate::paint(painter, option, index);
        const int count = index.data(countRole).toInt();
        if (count <= 0)
            return;
        // The view paints its rows with one painter, so the font and pen must not leak into the
        // next row.
        painter->save();
        painter->setFont(Theme::tabular(option.font));
        painter->setPen(option.state.testFlag(QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText)
                                                                      : Theme::ink2().resolve(option.palette));
        painter->drawText(
            option.rect.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(count));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At least 28 pixels high: a hint of 22 becomes 28, one of 34 stays.
        size.setHeight(std::max(size.height(), 28));
        return size;
    }
};

} // namespace

LibrarySidebar::LibrarySidebar(LibraryModel &model, QWidget *parent) : QListWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("librarySidebar"));
    setAccessibleName(QStringLiteral("Filters"));
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new CountDelegate(this));
    setIconSize(QSize(16, 16));
    ThemedRole::keep(this, QPalette::Base, Theme::sidebar());
    const auto header = [this](const QString &title) {
        auto *item = new QListWidgetItem(title, this);
        // Without flags a header can be neither selected nor activated.
        item->setFlags(Qt::NoItemFlags);
        QFont bold = font();
        bold.setPointSizeF(bold.pointSizeF() * 0.85);
        bold.setWeight(QFont::DemiBold);
        item->setFont(bold);
        return item;
    };
    header(QStringLiteral("Library"));
    for (LibraryFilter filter : LibraryFilters::allCases()) {
        // The header goes in just before this filter, so the order of allCases() decides which
        // filters stand under it.
        if (filter == LibraryFilter::withText)
            header(QStringLiteral("Find"));
        auto *item = new QListWidgetItem(
            SymbolIcons::icon(LibraryFilters::symbol(filter)), LibraryFilters::title(filter), this);
        item->setData(filterRole, int(filter));
    }
    m_recoveredHeader = header(QStringLiteral("Kept Aside"));
    m_recovered = new QListWidgetItem(SymbolIcons::icon(QStringLiteral("folder")), QStringLiteral("Recovered"), this);
    m_recoveredHeader->setHidden(true);
    m_recovered->setHidden(true);
    // Connected once the rows exist, so filling the list can't set a filter.
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (m_updating || !current)
            return;
        if (current == m_recovered) {
            chooseRecovered(true);
            return;
        }
        if (!current->data(filterRole).isValid())
            return;
        // This may move the current row back to the model's old filter through refresh(). The
        // clicked row is therefore read from the handler's argument below, not from currentItem().
        chooseRecovered(false);
        m_model.setFilter(LibraryFilter(current->data(filterRole).toInt()));
    });
    connect(&m_model, &LibraryModel::filterChanged, this, &LibrarySidebar::refresh);
    connect(&m_model, &LibraryModel::contentChanged, this, &LibrarySidebar::refresh);
    refresh();
}

void LibrarySidebar::setRecoveredCount(int count)
{
    m_recovered->setData(countRole, count);
    m_recoveredHeader->setHidden(count <= 0);
    m_recovered->setHidden(count <= 0);
    // A hidden row can't stay chosen, so the model's filter takes over again; without a choice to
    // undo this does nothing.
    if (count <= 0)
        chooseRecovered(false);
    viewport()->update();
}

void LibrarySidebar::chooseRecovered(bool chosen)
{
    if (chosen == m_recoveredChosen)
        return;
    m_recoveredChosen = chosen;
    // When the user clicked the row it is already current; this is for callers that choose the
    // collection from code.
    if (chosen && currentItem() != m_recovered) {
        m_updating = true;
        setCurrentItem(m_recovered);
        m_updating = false;
    }
    Q_EMIT recoveredChosenChanged(chosen);
    // Runs after the flag is cleared, since refresh() returns early while it is set. It selects
    // the filter's row again and catches up on counts skipped meanwhile.
    if (!chosen)
        refresh();
}

void LibrarySidebar::refresh()
{
    // While the Recovered collection shows, its row stays the chosen one.
    if (m_recoveredChosen)
        return;
    // Keeps setCurrentItem() below from reaching the model as a new choice.
    m_updating = true;
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *entry = item(row);
        const QVariant filter = entry->data(filterRole);
        if (!filter.isValid())
            continue;
        entry->setData(countRole, m_model.count(LibraryFilter(filter.toInt())));
        if (LibraryFilter(filter.toInt()) == m_model.filter() && currentItem() != entry)
            setCurrentItem(entry);
    }
    m_updating = false;
    // The counts are drawn by the delegate, so the whole view is repainted to show them.
    viewport()->update();
}
