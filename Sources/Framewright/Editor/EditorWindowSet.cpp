#include "Framewright/Editor/EditorWindowSet.h"

#include "Framewright/Editor/EditorWindow.h"
#include "Framewright/Editor/MediaViewerSet.h"
#include "Framewright/Services/ScreenshotSearchController.h"

EditorWindowSet::EditorWindowSet(PreferencesStore &preferences, Thumbnails *thumbnails)
    : m_preferences(preferences), m_viewers(std::make_unique<MediaViewerSet>(preferences, thumbnails))
{
    connect(m_viewers.get(), &MediaViewerSet::windowMade, this, &EditorWindowSet::windowMade);
}

EditorWindowSet::~EditorWindowSet() = default;

bool EditorWindowSet::anyOpen() const
{
    for (const QPointer<EditorWindow> &window : m_windows) {
        if (window && (window->isVisible() || window->isMinimized()))
            return true;
    }
    return false;
}

std::shared_ptr<CaptureEditor> EditorWindowSet::open(
    const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks)
{
    auto *window = new EditorWindow(image, item, std::move(hooks), m_preferences, nullptr, m_notes);
    window->setSearch(m_search);
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    Q_EMIT editorMade(window);
    window->show();
    window->raise();
    window->activateWindow();
    // The library lets go of an editor inside its close: it is freed once that has unwound.
    return std::shared_ptr<CaptureEditor>(window, [](CaptureEditor *editor) {
        auto *closing = static_cast<EditorWindow *>(editor);
        if (closing->hasClosed())
            closing->deleteLater();
        else
            delete closing;
    });
}

void EditorWindowSet::setNotes(const NoteServices &notes)
{
    m_notes = notes;
    m_viewers->setNotes(notes);
}

void EditorWindowSet::setSearch(ScreenshotSearchController *search)
{
    m_search = search;
}

QList<EditorWindow *> EditorWindowSet::windows() const
{
    QList<EditorWindow *> result;
    for (const QPointer<EditorWindow> &window : m_windows) {
        if (window)
            result.append(window);
    }
    return result;
}
