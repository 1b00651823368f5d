#pragma once

#include "Framewright/Library/LibraryModel.h"
#include "FramewrightCore/Library/CaptureHistoryFilter.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QChar>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

// The state of the open capture-history strip: every library record, newest first, the kind filter,
// what passes it, and the keyboard focus; with the keys and the item actions behind the strip. It
// reloads on every library change. A library index that cannot be read gives an empty history and no
// alert of its own. GUI thread only.
class CaptureHistoryModel : public QObject
{
    Q_OBJECT

public:
    explicit CaptureHistoryModel(LibraryModel::Library library, QObject *parent = nullptr);
    ~CaptureHistoryModel() override;

    LibraryRecords &records() const { return m_records; }
    // Copy, save, pin, reveal and trash.
    LibraryModel &actions() const { return *m_actions; }

    CaptureHistoryFilter filter() const { return m_filter; }
    // Rebuilds the items when the filter changes; the same filter again does nothing.
    void setFilter(CaptureHistoryFilter filter);
    const QList<LibraryItem> &items() const { return m_items; }
    const QList<LibraryItem> &all() const { return m_all; }
    const std::optional<QUuid> &focused() const { return m_focused; }
    void setFocused(const std::optional<QUuid> &id);

    // A key press on the strip: Ctrl with 1…4 (by the character the key types without modifiers)
    // picks a filter; Return restores the focused item; Escape closes; Left and Right move the focus,
    // whatever modifiers are held. Whether the key was used.
    bool handleKey(int qtKey, Qt::KeyboardModifiers modifiers, std::optional<QChar> unmodifiedCharacter);
    void move(int delta);
    void restore(const LibraryItem &item);
    // The menu's entries that bring another window forward close the strip first.
    void open(const LibraryItem &item);
    void rename(const LibraryItem &item);
    void showInFolder(const LibraryItem &item);
    void openLibrary();

Q_SIGNALS:
    void filterChanged();
    void itemsChanged();
    void focusChanged(bool byKey);
    // Bring the item back as a quick-access card; the strip stays open.
    void restoreRequested(const LibraryItem &item);
    void closeRequested();
    void openLibraryRequested();

private:
    void reload();
    void rebuild();
    void setFocus(const std::optional<QUuid> &id, bool byKey);

    LibraryRecords &m_records;
    LibraryPresenting &m_presenting;
    LibraryChanges &m_changes;
    LibraryModel *m_actions = nullptr;
    CaptureHistoryFilter m_filter = CaptureHistoryFilter::all;
    QList<LibraryItem> m_all;
    QList<LibraryItem> m_items;
    std::optional<QUuid> m_focused;
};
