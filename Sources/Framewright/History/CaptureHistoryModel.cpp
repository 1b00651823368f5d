/*
 * Keeps the history strip's records, the filtered list drawn from them and the focused id in step.
 * A library change reloads the records, which rebuilds the list, which in turn drops a focus that
 * no longer has an item; a filter change enters at the second step. Keys and menu entries end
 * either in a change of this state or in a signal asking the owner to close, restore or open the
 * library.
 */
#include "Framewright/History/CaptureHistoryModel.h"

#include "Framewright/Library/LibraryModel.h"

#include <algorithm>

CaptureHistoryModel::CaptureHistoryModel(LibraryModel::Library library, QObject *parent)
    : QObject(parent), m_records(library), m_presenting(library), m_changes(library)
{
    // The history reports nothing of a damaged index, so its actions model stays quiet about it too.
    LibraryModel::Environment environment;
    environment.reportLoadFailures = false;
    // Nothing searches it: its records' search texts are not built ahead.
    environment.prepareSearch = false;
    m_actions = new LibraryModel(library, environment, this);
    connect(&m_records, &LibraryRecords::FramewrightLibraryDidChange, this, &CaptureHistoryModel::reload);
    connect(&m_records, &LibraryRecords::FramewrightLibraryRecordsRead, this, &CaptureHistoryModel::reload);
    // The signals report later changes; the records already there are fetched by this first call.
    reload();
}

CaptureHistoryModel::~CaptureHistoryModel() = default;

void CaptureHistoryModel::reload()
{
    const LibraryResult<QList<LibraryItem>> loaded = m_records.records();
    // A failed read replaces the former records with an empty list, so stale items do not linger.
    m_all = loaded ? loaded.value() : QList<LibraryItem>();
    rebuild();
}

void CaptureHistoryModel::rebuild()
{
    m_items.clear();
    for (const LibraryItem &item : std::as_const(m_all)) {
        if (CaptureHistoryFilters::includes(m_filter, item))
            m_items.append(item);
    }
    // The new list is announced before a lost focus is cleared. During this signal focused() can
    // therefore still name an id that items() no longer holds.
    Q_EMIT itemsChanged();
    if (m_focused && std::none_of(m_items.cbegin(), m_items.cend(), [this](const LibraryItem &item) {
            return item.id == *m_focused;
        }))
        setFocus(std::nullopt, false);
}

void CaptureHistoryModel::setFilter(CaptureHistoryFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    // Listeners to this signal still see the old items; the rebuild that follows announces the new
    // ones.
    Q_EMIT filterChanged();
    rebuild();
}

void CaptureHistoryModel::setFocused(const std::optional<QUuid> &id)
{
    setFocus(id, false);
}

// byKey is true only for moves made through move(), so listeners can tell them from a focus set
// otherwise.
void CaptureHistoryModel::setFocus(const std::optional<QUuid> &id, bool byKey)
{
    if (id == m_focused)
        return;
    m_focused = id;
    Q_EMIT focusChanged(byKey);
}

bool CaptureHistoryModel::handleKey(
    int qtKey, Qt::KeyboardModifiers modifiers, std::optional<QChar> unmodifiedCharacter)
{
    // The keypad flag is dropped so that Ctrl with a keypad digit counts too. Any other extra
    // modifier, such as Shift, rules the filter choice out.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (held == Qt::ControlModifier && unmodifiedCharacter && unmodifiedCharacter->isDigit()) {
        const int n = unmodifiedCharacter->digitValue();
        const QList<CaptureHistoryFilter> &filters = CaptureHistoryFilters::allCases();
        // Ctrl+2 gives n = 2 and so filters[1]. Zero, or a digit beyond the last filter, falls
        // through to the switch below.
        if (n >= 1 && n <= filters.size()) {
            setFilter(filters[n - 1]);
            return true;
        }
    }
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!m_focused)
            return false;
        const auto it = std::find_if(
            m_items.cbegin(), m_items.cend(), [this](const LibraryItem &item) { return item.id == *m_focused; });
        if (it == m_items.cend())
            return false;
        restore(*it);
        return true;
    }
    case Qt::Key_Escape:
        Q_EMIT closeRequested();
        return true;
    case Qt::Key_Left:
        // The arrows count as used even when the focus cannot move, so the press goes no further.
        move(-1);
        return true;
    case Qt::Key_Right:
        move(1);
        return true;
    default:
        return false;
    }
}

void CaptureHistoryModel::move(int delta)
{
    if (m_items.isEmpty())
        return;
    qsizetype index = -1;
    if (m_focused) {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items[i].id == *m_focused) {
                index = i;
                break;
            }
        }
    }
    // Without a focused item, moving right starts at the first item and moving left at the last.
    // Otherwise the index stops at the ends: with five items, 4 + 1 is clamped back to 4, and
    // setFocus() emits nothing for the unchanged id.
    if (index < 0)
        index = delta > 0 ? 0 : m_items.size() - 1;
    else
        index = std::clamp<qsizetype>(index + delta, 0, m_items.size() - 1);
    setFocus(m_items[index].id, true);
}

void CaptureHistoryModel::restore(const LibraryItem &item)
{
    Q_EMIT restoreRequested(item);
}

void CaptureHistoryModel::open(const LibraryItem &item)
{
    // The model is used again after this signal, so whoever handles it must put off deleting the
    // model, not do it at once.
    Q_EMIT closeRequested();
    m_presenting.open(item);
}

void CaptureHistoryModel::rename(const LibraryItem &item)
{
    Q_EMIT closeRequested();
    m_changes.rename(item);
}

void CaptureHistoryModel::showInFolder(const LibraryItem &item)
{
    Q_EMIT closeRequested();
    m_actions->showInFolder({ item });
}

void CaptureHistoryModel::openLibrary()
{
    Q_EMIT openLibraryRequested();
}
