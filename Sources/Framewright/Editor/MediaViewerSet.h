#pragma once

#include "Framewright/Notes/NoteServices.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include "Framewright/Editor/MediaViewerWindow.h"
class PreferencesStore;
class Thumbnails;

// The open media viewers, at most one per library item: showing an item that is open brings its
// window forward. A viewer reads its file's facts off the GUI thread before it shows; one whose media
// cannot be shown says so and goes away.
class MediaViewerSet : public QObject
{
    Q_OBJECT

public:
    // The facts of a file come from the program's thumbnail service; without one, from a service of
    // the viewers' own.
    explicit MediaViewerSet(PreferencesStore &preferences, Thumbnails *thumbnails = nullptr, QObject *parent = nullptr);
    ~MediaViewerSet() override;

    void show(const LibraryItem &item, MediaViewerWindow::Library library, bool autoplay);
    // Shows the failure alert; the program's is a message box.
    void setAlert(std::function<void(const QString &text)> alert);
    // What the note strips of new viewers work with; without it a viewer has no note strip.
    void setNotes(const NoteServices &notes) { m_notes = notes; }

    QList<MediaViewerWindow *> windows() const;

Q_SIGNALS:
    // Each new viewer window, so that it gets the main menu and counts for the presence.
    void windowMade(QWidget *window);

private:
    PreferencesStore &m_preferences;
    QPointer<Thumbnails> m_thumbnails;
    std::function<void(const QString &)> m_alert;
    QList<QPointer<MediaViewerWindow>> m_viewers;
    std::optional<NoteServices> m_notes;
};
