#pragma once

#include "Framewright/Library/LibrarySearchPreparation.h"
#include "Framewright/Services/LibraryChanges.h"
#include "Framewright/Services/LibraryCopying.h"
#include "Framewright/Services/LibraryEditing.h"
#include "Framewright/Services/LibraryExporting.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryPresenting.h"
#include "Framewright/Services/LibraryRecords.h"
#include "Framewright/Services/LibraryText.h"
#include "FramewrightCore/Library/LibraryCalendar.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/LibrarySearchIndex.h"

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

// The direction of an arrow-key move over the library grid.
enum class LibraryMove { left, right, up, down };

// One tile's place in the grid as the model lays it out: rows count over the whole grid, and a tile
// covers the columns firstColumn to lastColumn.
struct LibrarySlot
{
    QUuid id;
    int row = 0;
    int firstColumn = 0;
    int lastColumn = 0;

    friend bool operator==(const LibrarySlot &, const LibrarySlot &) = default;
};

// A request to open an item's note in the inspector; a repeated request for the same item is a new
// value through its serial.
struct LibraryNoteRequest
{
    QUuid id;
    int serial = 0;
    bool speak = false;

    friend bool operator==(const LibraryNoteRequest &, const LibraryNoteRequest &) = default;
};

// The view model of the library window (and the actions of the capture-history strip): every record of
// the library, the counts per filter, the day sections of what the filter and the search let through,
// the selection with its focus and keyboard movement, and the item actions. It reloads the whole index
// on every change the library signals. GUI thread only.
class LibraryModel : public QObject
{
    Q_OBJECT

public:
    // What the window and the history strip reach of the library through the model: everything but
    // storing new captures (the notes it shows read an open editor's pixels).
    using Library = LibraryFacets<LibraryRecords, LibraryExporting, LibraryCopying, LibraryText, LibraryChanges,
        LibraryPresenting, LibraryEditing>;

    struct Environment
    {
        LibraryCalendar calendar;
        // The moment taken as now; the clock by default.
        std::function<QDateTime()> now;
        // The system's reduce-motion setting, read when a removal starts.
        std::function<bool()> reduceMotion;
        // Whether an index that cannot be read (the items stay as they were) is shown in the library's
        // failure alert; a front end that reports nothing of it turns this off.
        bool reportLoadFailures = true;
        // Whether the search texts are built on worker threads after each load, ready for the first
        // key; a model that is never searched (the history strip's) leaves them to a query.
        bool prepareSearch = true;
    };

    explicit LibraryModel(Library library);
    LibraryModel(Library library, Environment environment, QObject *parent = nullptr);

    const Library &library() const { return m_library; }
    LibraryRecords &records() const { return m_records; }
    LibraryPresenting &presenting() const { return m_presenting; }
    LibraryExporting &exporting() const { return m_exporting; }
    LibraryCopying &copying() const { return m_copying; }
    LibraryChanges &changes() const { return m_changes; }

    // Data: items, filters, search and day sections.
    const QList<LibraryItem> &items() const { return m_items; }
    const QList<LibrarySection> &sections() const { return m_sections; }
    int count(LibraryFilter filter) const { return m_counts.value(filter, 0); }
    const QHash<LibraryFilter, int> &counts() const { return m_counts; }
    bool isEmpty() const { return m_isEmpty; }
    LibraryFilter filter() const { return m_filter; }
    void setFilter(LibraryFilter filter);
    QString query() const { return m_query; }
    // The records' search texts, for the tests and the benchmarks.
    const LibrarySearchIndex &searchIndex() const { return m_search; }
    bool isPreparingSearch() const { return m_preparation.isRunning(); }
    void setQuery(const QString &query);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    int visibleCount() const;
    // The items of all sections in display order.
    QList<LibraryItem> displayed() const;
    void reload();
    // Puts the item's recognised text on the clipboard when it has any.
    void copyText(const LibraryItem &item);
    QString when(const QDateTime &date) const;
    QString span(const QList<QDateTime> &dates) const;

    // Selection and keyboard movement.
    const QSet<QUuid> &selection() const { return m_selection; }
    std::optional<QUuid> focus() const { return m_focus; }
    bool clearedByUser() const { return m_clearedByUser; }
    // Escape in the grid empties the selection; the newest capture is then not selected by itself.
    void clearSelectionByUser();
    std::optional<LibraryNoteRequest> noteRequest() const { return m_noteRequest; }
    // A tile click; Control toggles (and wins over Shift), Shift extends from the focus.
    void click(const QUuid &id, Qt::KeyboardModifiers modifiers);
    void selectAll();
    void moveSelection(LibraryMove move);
    QList<LibrarySlot> tileSlots() const;
    void requestNote(const LibraryItem &item, bool speak);
    // A tile's drag gesture: drags the selection, or the tile alone when it is not selected.
    void beginDrag(const LibraryItem &item);
    void endDrag() { m_isDragging = false; }
    bool isDragging() const { return m_isDragging; }
    QList<LibraryItem> selectedItems() const;
    std::optional<LibraryItem> selectedItem() const;
    std::optional<LibraryItem> previewItem() const;
    std::optional<LibraryItem> item(const QUuid &id) const;

    // Item actions.
    const QSet<QUuid> &removing() const { return m_removing; }
    const QSet<QUuid> &recognizing() const { return m_recognizing; }
    void copy(const QList<LibraryItem> &items);
    // Writes copies into the export folder (pictures in the screenshot format, encoded off the GUI
    // thread) and announces them with one notice; `done` runs when the batch has ended.
    void save(const QList<LibraryItem> &items, std::function<void()> done = {});
    void pin(const LibraryItem &item, const std::optional<QRect> &frame);
    void showInFolder(const QList<LibraryItem> &items);
    void moveToTrash(const QList<LibraryItem> &items);
    void recognizeText(const LibraryItem &item);
    // Where the selection goes when the trashed items leave the grid: the first item after the last
    // trashed one, else the nearest before the first; none when every item goes.
    static std::optional<QUuid> trashSuccessor(const QList<QUuid> &displayed, const QSet<QUuid> &trashed);

Q_SIGNALS:
    // Items, counts, sections or isEmpty changed.
    void contentChanged();
    void filterChanged();
    void queryChanged();
    void selectionChanged();
    void focusChanged();
    void noteRequestChanged();
    void removingChanged();
    void recognizingChanged();
    // Asks the window to give the grid keyboard focus.
    void focusGridRequested();
    // Asks the window to start a file drag of these items.
    void dragRequested(const QList<LibraryItem> &items);
    // Items go to the trash: the interface sound "Delete" is due.
    void deleteSoundWanted();

private:
    void rebuild();
    void setSelection(const QSet<QUuid> &selection);
    void setFocus(const std::optional<QUuid> &focus);
    std::optional<QList<QUuid>> range(const QUuid &from, const QUuid &to) const;
    QDateTime now() const;

    Library m_library;
    LibraryRecords &m_records;
    LibraryExporting &m_exporting;
    LibraryCopying &m_copying;
    LibraryText &m_text;
    LibraryChanges &m_changes;
    LibraryPresenting &m_presenting;
    Environment m_environment;
    QList<LibraryItem> m_items;
    // The folded search text of each record, kept across queries and library changes.
    LibrarySearchIndex m_search;
    // Builds those texts ahead on the thread pool; declared after the index, which it uses.
    LibrarySearchPreparation m_preparation;
    // A query waits for the texts of a large pass, with the event loop running.
    bool m_searchWaiting = false;
    QList<LibrarySection> m_sections;
    QHash<LibraryFilter, int> m_counts;
    bool m_isEmpty = true;
    QSet<QUuid> m_recognizing;
    QSet<QUuid> m_selection;
    std::optional<QUuid> m_focus;
    QSet<QUuid> m_removing;
    std::optional<LibraryNoteRequest> m_noteRequest;
    LibraryFilter m_filter = LibraryFilter::all;
    QString m_query;
    int m_columns = 4;
    bool m_isDragging = false;
    bool m_clearedByUser = false;
};
