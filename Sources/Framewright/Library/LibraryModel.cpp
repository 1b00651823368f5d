/*
 * Turns the stored records into what the grid shows, and user gestures into changes of selection
 * or calls on the library's services. Content moves one way: reload() replaces the items and
 * counts, and rebuild() filters them into sections and then corrects the selection and focus. A
 * query over many unprepared search texts interrupts that path, and rebuild() runs again when the
 * preparation pass ends. Keyboard moves, ranges and drags work on the displayed sections, so they
 * follow the last finished rebuild. Saving, pinning, trashing and text recognition answer later
 * through callbacks that allow for the model being gone.
 */
#include "Framewright/Library/LibraryModel.h"

#include "Framewright/Library/LibraryFileCopy.h"

#include "Framewright/Library/LibraryAlerts.h"
#include "FramewrightCore/Library/LibrarySearch.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// The search texts a query builds at once when the pass building them has not begun them: a few
// milliseconds' work, under a frame.
constexpr qsizetype textsBuiltAtOnce = 1000;

} // namespace

LibraryModel::LibraryModel(Library library) : LibraryModel(library, Environment())
{ }

// Members are initialised in the order of their declaration: m_environment takes over the argument
// first, and m_search and m_preparation then read the calendar from the member, because the
// parameter has been moved from. The closing reload() fills the model before anyone can connect to
// it, so an owner reads the first content through the accessors instead of waiting for
// contentChanged.
LibraryModel::LibraryModel(Library library, Environment environment, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_records(library)
    , m_exporting(library)
    , m_copying(library)
    , m_text(library)
    , m_changes(library)
    , m_presenting(library)
    , m_environment(std::move(environment))
    , m_search(m_environment.calendar)
    , m_preparation(m_search, m_environment.calendar)
{
    connect(&m_records, &LibraryRecords::FramewrightLibraryDidChange, this, &LibraryModel::reload);
    connect(&m_records, &LibraryRecords::FramewrightLibraryRecordsRead, this, &LibraryModel::reload);
    // The waiting query's results in a turn of their own, apart from the handing over of the last texts.
    connect(
        &m_preparation, &LibrarySearchPreparation::passEnded, this,
        [this] {
            // finish() also ends a pass, from within a rebuild that goes on to show its own
            // results; the flag is down then, and no second rebuild follows.
            if (!m_searchWaiting)
                return;
            m_searchWaiting = false;
            rebuild();
        },
        Qt::QueuedConnection);
    reload();
}

QDateTime LibraryModel::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTime();
}

// Items, filters, search and day sections.

void LibraryModel::reload()
{
    // On failure the function returns before touching a member, so items, counts, sections and
    // selection stay those of the last good load.
    const LibraryResult<QList<LibraryItem>> loaded = m_records.records();
    if (!loaded) {
        if (m_environment.reportLoadFailures)
            m_presenting.reportFailure(
                QStringLiteral("Lumatrope could not open the library.\n\n") + LibraryAlerts::describe(loaded.error()));
        return;
    }
    m_items = loaded.value();
    // The index must know the new records before rebuild() matches against it.
    m_search.update(m_items);
    m_counts.clear();
    for (LibraryFilter filter : LibraryFilters::allCases()) {
        // Counted over all the items, whatever the current filter or query, so a filter's count
        // does not change while the user types.
        m_counts.insert(filter, int(std::count_if(m_items.cbegin(), m_items.cend(), [filter](const LibraryItem &item) {
            return LibraryFilters::passes(filter, item);
        })));
    }
    m_isEmpty = m_items.isEmpty();
    rebuild();
    // Does nothing while an earlier pass still runs; when that one ends it starts another if
    // records lack a text.
    if (m_environment.prepareSearch)
        m_preparation.start();
}

// Derives the sections from the items, filter and query, then brings selection and focus into
// line. It may return early for a query whose texts are not ready; sections and selection then
// keep their previous state until the pass ends.
void LibraryModel::rebuild()
{
    // Now in the calendar's own zone: every day title of this rebuild then reads it without a conversion
    // through the process's local time.
    const QDateTime moment = now().toTimeZone(m_environment.calendar.zone());
    QStringList words = LibrarySearch::words(m_query);
    for (QString &word : words)
        word = LibrarySearch::fold(word);
    // Each rebuild replaces an earlier wait. If the query was emptied meanwhile, the end of the
    // pass must not trigger another rebuild.
    m_searchWaiting = false;
    if (!words.isEmpty()) {
        // Texts still being built ahead are built here too, beside the pool: the few of a small library
        // at once; those of a large one a part at a time between the other work of this thread, the
        // results following when the pass ends.
        if (m_preparation.unbegun() > textsBuiltAtOnce) {
            // Only records in parts no thread has taken are counted. With 1500 records and two
            // parts of 128 taken, 1244 remain and the query waits; with four parts taken, 988
            // remain and finish() builds them here.
            m_searchWaiting = true;
            m_preparation.hurry();
            return;
        }
        m_preparation.finish();
        m_search.setNow(moment);
    }
    QList<LibraryItem> passed;
    QSet<QUuid> passedIds;
    passed.reserve(m_items.size());
    passedIds.reserve(m_items.size());
    for (const LibraryItem &item : std::as_const(m_items)) {
        if (!LibraryFilters::passes(m_filter, item))
            continue;
        // The filter is tested first, so the text search runs only on items that passed it.
        if (!words.isEmpty() && !m_search.matches(item, words))
            continue;
        passed.append(item);
        passedIds.insert(item.id);
    }
    m_sections = m_environment.calendar.sections(passed, moment);
    // Sent before the selection is trimmed: a listener can still find selected ids here that no
    // section holds, and gets selectionChanged afterwards.
    Q_EMIT contentChanged();

    const QSet<QUuid> kept = m_selection & passedIds;
    if (kept != m_selection)
        setSelection(kept);
    if (m_focus && !passedIds.contains(*m_focus))
        setFocus(std::nullopt);
    // Selects the first item by default, but not after the user emptied the selection, or each
    // reload would undo that.
    if (m_selection.isEmpty() && !m_clearedByUser && !passed.isEmpty()) {
        setSelection({ passed.first().id });
        setFocus(passed.first().id);
    }
}

void LibraryModel::setFilter(LibraryFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    rebuild();
}

void LibraryModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    rebuild();
}

void LibraryModel::setColumns(int columns)
{
    // At least one column, since tileSlots() could not fit a tile into none. No signal is sent;
    // the value counts from the next layout.
    m_columns = std::max(columns, 1);
}

int LibraryModel::visibleCount() const
{
    int total = 0;
    for (const LibrarySection &section : m_sections)
        total += int(section.items.size());
    return total;
}

QList<LibraryItem> LibraryModel::displayed() const
{
    QList<LibraryItem> all;
    for (const LibrarySection &section : m_sections)
        all.append(section.items);
    return all;
}

void LibraryModel::copyText(const LibraryItem &item)
{
    // The guard must come first: the text is optional and is dereferenced below.
    if (!LibraryItems::hasText(item))
        return;
    QGuiApplication::clipboard()->setText(*item.ocrText);
}

QString LibraryModel::when(const QDateTime &date) const
{
    return m_environment.calendar.when(date, now());
}

QString LibraryModel::span(const QList<QDateTime> &dates) const
{
    return m_environment.calendar.span(dates, now());
}

// Selection and keyboard movement.

void LibraryModel::setSelection(const QSet<QUuid> &selection)
{
    // Emits selectionChanged even for an equal set, so callers compare beforehand where a repeat
    // matters. A note request survives only while its item is the sole selection.
    m_selection = selection;
    if (m_noteRequest && m_selection != QSet<QUuid> { m_noteRequest->id }) {
        m_noteRequest.reset();
        Q_EMIT noteRequestChanged();
    }
    Q_EMIT selectionChanged();
}

void LibraryModel::setFocus(const std::optional<QUuid> &focus)
{
    if (focus == m_focus)
        return;
    m_focus = focus;
    Q_EMIT focusChanged();
}

void LibraryModel::clearSelectionByUser()
{
    // Set before the selection empties, so that a rebuild caused by a listener does not select the
    // first item again.
    m_clearedByUser = true;
    if (!m_selection.isEmpty())
        setSelection({});
}

std::optional<QList<QUuid>> LibraryModel::range(const QUuid &from, const QUuid &to) const
{
    QList<QUuid> ids;
    for (const LibraryItem &item : displayed())
        ids.append(item.id);
    const qsizetype a = ids.indexOf(from);
    const qsizetype b = ids.indexOf(to);
    // An end that the filter or search has hidden gives no range, and click() then treats the
    // click as a plain one.
    if (a < 0 || b < 0)
        return std::nullopt;
    // Both ends are included, in either direction: positions 5 and 2 give mid(2, 4), the items 2
    // to 5.
    return ids.mid(std::min(a, b), std::abs(a - b) + 1);
}

void LibraryModel::click(const QUuid &id, Qt::KeyboardModifiers modifiers)
{
    m_clearedByUser = false;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        QSet<QUuid> toggled = m_selection;
        if (!toggled.remove(id))
            toggled.insert(id);
        setSelection(toggled);
        setFocus(id);
        // Toggling off the last selected tile counts as clearing by the user. The focus stays on
        // the clicked tile even when it was just deselected.
        m_clearedByUser = m_selection.isEmpty();
    } else if (const std::optional<QList<QUuid>> run
        = modifiers.testFlag(Qt::ShiftModifier) && m_focus ? range(*m_focus, id) : std::nullopt) {
        // The run is added to what is selected and never shrinks it. The focus does not move, so a
        // further Shift click extends from the same tile.
        QSet<QUuid> extended = m_selection;
        for (const QUuid &member : *run)
            extended.insert(member);
        if (extended != m_selection)
            setSelection(extended);
    } else {
        if (m_selection != QSet<QUuid> { id })
            setSelection({ id });
        setFocus(id);
    }
    Q_EMIT focusGridRequested();
}

void LibraryModel::selectAll()
{
    m_clearedByUser = false;
    const QList<LibraryItem> shown = displayed();
    QSet<QUuid> all;
    for (const LibraryItem &item : shown)
        all.insert(item.id);
    setSelection(all);
    if (!m_focus)
        setFocus(shown.isEmpty() ? std::nullopt : std::optional<QUuid>(shown.first().id));
}

// Lays tiles out from left to right, each section starting on a new row. With four columns, a
// first section of four items puts the wide tile in columns 0 to 1, the next two in 2 and 3, and
// the fourth in row 1, column 0; the next section starts at row 2.
QList<LibrarySlot> LibraryModel::tileSlots() const
{
    QList<LibrarySlot> result;
    int row = 0;
    bool first = true;
    for (const LibrarySection &section : m_sections) {
        int column = 0;
        // With a single column the double width is cut to one, or the tile would never fit.
        for (const LibraryItem &item : section.items) {
            // The newest capture has a tile of double width.
            const int width = first ? std::min(m_columns, 2) : 1;
            first = false;
            // Wrapping happens before a tile is placed, not after a row fills up, so a section
            // that ends exactly at the last column leaves no blank row behind it.
            if (column + width > m_columns) {
                ++row;
                column = 0;
            }
            result.append({ item.id, row, column, column + width - 1 });
            column += width;
        }
        ++row;
    }
    return result;
}

void LibraryModel::moveSelection(LibraryMove move)
{
    const QList<LibrarySlot> all = tileSlots();
    if (all.isEmpty())
        return;
    m_clearedByUser = false;
    // Moves start from the focus, else from the first selected item in display order. If neither
    // is in the grid, any arrow key selects the first tile.
    std::optional<QUuid> current = m_focus;
    if (!current) {
        const QList<LibraryItem> selected = selectedItems();
        if (!selected.isEmpty())
            current = selected.first().id;
    }
    const auto at = current
        ? std::find_if(all.cbegin(), all.cend(), [&current](const LibrarySlot &slot) { return slot.id == *current; })
        : all.cend();
    if (at == all.cend()) {
        setSelection({ all.first().id });
        setFocus(all.first().id);
        return;
    }
    const qsizetype index = at - all.cbegin();
    std::optional<LibrarySlot> target;
    switch (move) {
    case LibraryMove::left:
        // Left and right follow display order across rows and sections and stop at the ends, where
        // the move still reduces a multiple selection to that one tile.
        target = all.at(std::max<qsizetype>(index - 1, 0));
        break;
    case LibraryMove::right:
        target = all.at(std::min<qsizetype>(index + 1, all.size() - 1));
        break;
    case LibraryMove::up:
    case LibraryMove::down: {
        const int row = at->row + (move == LibraryMove::up ? -1 : 1);
        QList<LibrarySlot> inRow;
        for (const LibrarySlot &slot : all) {
            if (slot.row == row)
                inRow.append(slot);
        }
        if (inRow.isEmpty())
            return;
        // The tile's first column decides. Up from column 1 lands on a wide tile covering 0 to 1,
        // and down from there goes to column 0. Where a shorter row has nothing at that column,
        // its last tile is taken.
        const int column = at->firstColumn;
        const auto under = std::find_if(inRow.cbegin(), inRow.cend(),
            [column](const LibrarySlot &slot) { return slot.firstColumn <= column && column <= slot.lastColumn; });
        target = under != inRow.cend() ? *under : inRow.last();
        break;
    }
    }
    setSelection({ target->id });
    setFocus(target->id);
}

void LibraryModel::requestNote(const LibraryItem &item, bool speak)
{
    m_clearedByUser = false;
    if (m_selection != QSet<QUuid> { item.id })
        setSelection({ item.id });
    setFocus(item.id);
    // The selection is set first because setSelection() drops a request for another item. The
    // serial therefore restarts at 1 for a new item, while asking again for the same one gives 2,
    // a value that differs from the last.
    const int serial = m_noteRequest ? m_noteRequest->serial + 1 : 1;
    m_noteRequest = LibraryNoteRequest { item.id, serial, speak };
    Q_EMIT noteRequestChanged();
}

void LibraryModel::beginDrag(const LibraryItem &item)
{
    if (m_isDragging)
        return;
    if (!m_selection.contains(item.id)) {
        m_clearedByUser = false;
        setSelection({ item.id });
        setFocus(item.id);
    }
    // Raised before the signal, so that a repeated gesture during the drag is ignored and an
    // endDrag() called by a listener is not overwritten.
    m_isDragging = true;
    Q_EMIT dragRequested(selectedItems());
}

QList<LibraryItem> LibraryModel::selectedItems() const
{
    QList<LibraryItem> selected;
    for (const LibraryItem &item : displayed()) {
        if (m_selection.contains(item.id))
            selected.append(item);
    }
    return selected;
}

std::optional<LibraryItem> LibraryModel::selectedItem() const
{
    // Looks the id up among all the items, not just the displayed ones.
    if (m_selection.size() != 1)
        return std::nullopt;
    return item(*m_selection.cbegin());
}

// The item to show for a multiple selection: the focused one if it is selected, else the first in
// display order.
std::optional<LibraryItem> LibraryModel::previewItem() const
{
    const QList<LibraryItem> selected = selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    for (const LibraryItem &candidate : selected) {
        if (candidate.id == m_focus)
            return candidate;
    }
    return selected.first();
}

std::optional<LibraryItem> LibraryModel::item(const QUuid &id) const
{
    for (const LibraryItem &candidate : m_items) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

// Item actions.

void LibraryModel::copy(const QList<LibraryItem> &items)
{
    if (items.isEmpty())
        return;
    if (items.size() == 1) {
        m_copying.copy(items.first());
        return;
    }
    m_copying.copyItems(items);
}

void LibraryModel::save(const QList<LibraryItem> &items, std::function<void()> done)
{
    const ImageFormat format = m_exporting.screenshotFormat();
    QList<ExportJob> jobs;
    for (const LibraryItem &one : items) {
        // Path and suffix come from the current record, falling back to the one passed in.
        // Pictures get the export format's extension; other media keep their own in lower case, so
        // "MP4" becomes "mp4".
        const LibraryItem stored = m_records.current(one).value_or(one);
        const bool image = one.kind == LibraryMediaKind::image;
        const QString extension
            = image ? ImageFormats::fileExtension(format) : QFileInfo(stored.fileName).suffix().toLower();
        jobs.append(
            { QImage(), m_records.filePath(stored), image, m_records.name(one, one.createdAt).fileName(extension) });
    }
    const QString folderName = QFileInfo(m_exporting.exportDirectory()).fileName();
    // A model closed mid-save hears nothing back.
    m_exporting.exportBatchInBackground(
        jobs, [self = QPointer(this), jobs, folderName, done](const ExportResults &results) {
            if (!self)
                return;
            // Results are matched to jobs by index. Failures are reported one by one, and the
            // files that did get saved still share one notice.
            QStringList saved;
            for (qsizetype i = 0; i < results.size(); ++i) {
                const ExportResult &result = results.at(i);
                if (result.path) {
                    saved.append(*result.path);
                    continue;
                }
                // A picture that cannot be opened is its own alert; anything else failed to save.
                const bool unopened = result.failure == ExportResult::Failure::unreadable
                    || (result.failure == ExportResult::Failure::missing && jobs.at(i).encodeSource);
                self->m_presenting.reportFailure(unopened ? QStringLiteral("Lumatrope could not open this image.")
                                                          : LibraryFileCopy::saveFailure(folderName, result.error));
            }
            if (!saved.isEmpty()) {
                const QString title
                    = QStringLiteral("Saved to ") + QFileInfo(QFileInfo(saved.first()).absolutePath()).fileName();
                const QString message = saved.size() == 1 ? QFileInfo(saved.first()).fileName()
                                                          : QStringLiteral("%1 captures").arg(saved.size());
                self->m_presenting.showSavedFiles(title, message, saved);
            }
            // Runs even when every job failed, but not when the model is gone.
            if (done)
                done();
        });
}

void LibraryModel::pin(const LibraryItem &item, const std::optional<QRect> &frame)
{
    m_records.imageInBackground(item, [self = QPointer(this), frame](const QImage &picture) {
        if (!self)
            return;
        if (picture.isNull()) {
            self->m_presenting.reportFailure(QStringLiteral("Lumatrope could not open this image."));
            return;
        }
        self->m_presenting.pin(picture, frame);
    });
}

void LibraryModel::showInFolder(const QList<LibraryItem> &items)
{
    if (!items.isEmpty())
        m_presenting.showInFolder(items);
}

// With A to E displayed, trashing B and D gives E, since the item between them is passed over;
// trashing C and E gives B. If no trashed item is displayed, there is no successor.
std::optional<QUuid> LibraryModel::trashSuccessor(const QList<QUuid> &displayed, const QSet<QUuid> &trashed)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < displayed.size(); ++i) {
        if (trashed.contains(displayed.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return std::nullopt;
    for (qsizetype i = last + 1; i < displayed.size(); ++i) {
        if (!trashed.contains(displayed.at(i)))
            return displayed.at(i);
    }
    for (qsizetype i = first - 1; i >= 0; --i) {
        if (!trashed.contains(displayed.at(i)))
            return displayed.at(i);
    }
    return std::nullopt;
}

void LibraryModel::moveToTrash(const QList<LibraryItem> &items)
{
    if (items.isEmpty())
        return;
    Q_EMIT deleteSoundWanted();
    QSet<QUuid> trashed;
    for (const LibraryItem &one : items)
        trashed.insert(one.id);
    // A selection untouched by the removal stays as it is. Otherwise it moves at once, while the
    // tiles are still in the sections, because the successor is found by display position.
    if (trashed.intersects(m_selection)) {
        QList<QUuid> shown;
        for (const LibraryItem &one : displayed())
            shown.append(one.id);
        const std::optional<QUuid> successor = trashSuccessor(shown, trashed);
        setSelection(successor ? QSet<QUuid> { *successor } : QSet<QUuid> {});
        setFocus(successor);
    }
    m_removing.unite(trashed);
    Q_EMIT removingChanged();
    // The tiles animate away before any file is touched.
    const bool reduced = m_environment.reduceMotion && m_environment.reduceMotion();
    QPointer<LibraryModel> self(this);
    QTimer::singleShot(reduced ? 120 : 160, this, [self, items, trashed] {
        if (!self)
            return;
        // The tiles stay away until the writer has answered for every one of them.
        auto left = std::make_shared<qsizetype>(items.size());
        for (const LibraryItem &one : items) {
            self->m_changes.moveToTrash(one, [self, left, trashed](bool) {
                if (--*left > 0 || !self)
                    return;
                // Reloading comes first: lifting the removal mark earlier would bring back tiles
                // whose records are already gone. The writer's verdict is not read; an item whose
                // record survived simply reappears.
                self->reload();
                self->m_removing.subtract(trashed);
                Q_EMIT self->removingChanged();
            });
        }
    });
}

void LibraryModel::recognizeText(const LibraryItem &item)
{
    // One recognition per item at a time; the id is released when the watcher finishes, whatever
    // the outcome.
    if (m_recognizing.contains(item.id))
        return;
    m_recognizing.insert(item.id);
    Q_EMIT recognizingChanged();
    const QUuid id = item.id;
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        m_recognizing.remove(id);
        // The checks run in this order because result() may be called only on a valid future that
        // holds a result.
        Q_EMIT recognizingChanged();
        // An empty text is a result; only no text at all is a failure.
        if (!watcher->future().isValid() || watcher->future().resultCount() == 0 || !watcher->result())
            m_presenting.reportFailure(QStringLiteral("Lumatrope could not read the text in this capture."));
    });
    // Set after connecting, so that a future which finishes at once is not missed.
    watcher->setFuture(m_text.recognizeText(item));
}
