#pragma once

#include "Framewright/Notes/NoteServices.h"
#include "Framewright/Services/CaptureEditor.h"
#include "Framewright/Services/EditorWindows.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class EditorWindow;
class MediaViewerSet;
class PreferencesStore;
class ScreenshotSearchController;
class Thumbnails;

// The open editor windows: it makes and shows them for the library, which owns them as CaptureEditors,
// and tells the shell whether one holds work. The media viewers, the editor's windows for recordings
// and GIFs, are kept here too, so that the shell takes every window of the editor in one way.
class EditorWindowSet : public QObject, public EditorWindows
{
    Q_OBJECT

public:
    // The viewers share the thumbnails when given, and outlive none of their users.
    explicit EditorWindowSet(PreferencesStore &preferences, Thumbnails *thumbnails = nullptr);
    ~EditorWindowSet() override;

    bool anyOpen() const override;

    // Makes and shows an editor; the library owns it, and releasing it closes nothing but frees it
    // once its close has finished.
    std::shared_ptr<CaptureEditor> open(
        const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks);
    QList<EditorWindow *> windows() const;
    MediaViewerSet &viewers() const { return *m_viewers; }
    // What the note strips of new editors and viewers work with.
    void setNotes(const NoteServices &notes);
    // The web search the search buttons of new editors follow.
    void setSearch(ScreenshotSearchController *search);

Q_SIGNALS:
    // Each new editor window, so that it gets the editor's menus and counts for the presence.
    void editorMade(QWidget *window);
    // Each new viewer window, which carries no menu bar but counts for the presence.
    void windowMade(QWidget *window);

private:
    PreferencesStore &m_preferences;
    QList<QPointer<EditorWindow>> m_windows;
    std::unique_ptr<MediaViewerSet> m_viewers;
    std::optional<NoteServices> m_notes;
    QPointer<ScreenshotSearchController> m_search;
};
