#pragma once

#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/Window/LibraryItemMenu.h"
#include "Framewright/Notes/NoteServices.h"
#include "FramewrightCore/Library/LibraryMediaInfo.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class LibraryNoteSection;
class Thumbnails;
class QVBoxLayout;

// The right-hand pane of the library window: "No selection", the detail of one capture (preview,
// kind and date, note, detail rows, recognised text, actions) or the summary of several (a fanned stack,
// count, span, kinds and formats with the total size, batch actions). It follows the model's selection
// and rebuilds itself when the selection or the library changes; the note section of a capture that
// stays shown is kept through those rebuilds, with its text, dictation and AI note. GUI thread only.
class LibraryInspector : public QScrollArea
{
    Q_OBJECT

public:
    LibraryInspector(LibraryModel &model, Thumbnails &thumbnails, QWidget *parent = nullptr);

    // The web search of the screenshots, which the search button follows and stops; without it the
    // button always starts one.
    void setSearch(ScreenshotSearchController *search) { m_search = search; }
    // What the note section of a capture works with; without dictation and the note writer the
    // inspector shows no note section.
    void setNoteServices(const NoteServices &services);
    void setReduceMotionSource(std::function<bool()> source) { m_reduceMotion = std::move(source); }

    // Builds the pane anew for the model's current selection; unless forced, only when what it shows
    // has changed, so that a library change elsewhere does not disturb the note being typed.
    void rebuild(bool force = false);

private:
    void rebuildSoon();
    // Empties the pane's content of everything but `kept`, for the pane to be built again round it.
    static void clearExcept(QWidget *content, QWidget *kept);
    void buildEmpty(QVBoxLayout *column);
    void buildDetail(QVBoxLayout *column, const LibraryItem &item);
    void buildMulti(QVBoxLayout *column, const QList<LibraryItem> &items);
    QWidget *noteSection(const LibraryItem &item, QWidget *parent);
    QWidget *textSection(const LibraryItem &item, QWidget *parent);
    QString pathOf(const LibraryItem &item) const;
    void loadInfo(const LibraryItem &item);
    void loadTotalSize(const QList<LibraryItem> &items);

    LibraryModel &m_model;
    QPointer<Thumbnails> m_thumbnails;
    QPointer<ScreenshotSearchController> m_search;
    NoteServices m_notes;
    std::function<bool()> m_reduceMotion;
    QList<QUuid> m_shown;
    QPointer<LibraryNoteSection> m_noteSection;
    QList<LibraryItem> m_built;
    QSet<QUuid> m_builtRecognizing;
    std::optional<LibraryNoteRequest> m_builtNoteRequest;
    // View state that lives as long as one capture (or one set of captures) stays selected.
    QHash<QUuid, LibraryMediaInfo> m_infos;
    bool m_showsAllText = false;
    std::optional<qint64> m_totalSize;
    QList<QUuid> m_totalFor;
    quint64 m_generation = 0;
    bool m_rebuildQueued = false;
};
