#pragma once

#include "Framewright/Design/ToolbarLook.h"
#include "Framewright/Notes/NoteServices.h"
#include "Framewright/Services/LibraryChanges.h"
#include "Framewright/Services/LibraryCopying.h"
#include "Framewright/Services/LibraryEditing.h"
#include "Framewright/Services/LibraryExporting.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryPresenting.h"
#include "Framewright/Services/LibraryRecords.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryMediaInfo.h"

#include <QMainWindow>

#include <optional>

class CaptureNoteBarModel;
class MediaStageView;
class MoviePlayerView;
class PreferencesStore;
class QLabel;
class QMovie;
class QTimer;
class QToolBar;
class ToolbarLookSetting;

// A recording or a GIF of the library in a window of its own: a movie plays once with its sound, a
// GIF loops for ever, both framed on the stage. The toolbar shows the file in its folder, copies it
// and saves a copy to the export folder; Save As goes through the main menu.
class MediaViewerWindow : public QMainWindow
{
    Q_OBJECT

public:
    // What the viewer uses of the library: the record and its file, saves, copies, the file manager,
    // and what the note bar needs.
    using Library = LibraryFacets<LibraryRecords, LibraryExporting, LibraryCopying, LibraryChanges, LibraryEditing,
        LibraryPresenting>;

    // With note services the item's note strip lies under the stage, and the toolbar offers the note.
    MediaViewerWindow(const LibraryItem &item, Library library, PreferencesStore &preferences,
        QWidget *parent = nullptr, const std::optional<NoteServices> &notes = {});
    ~MediaViewerWindow() override;

    const LibraryItem &item() const { return m_item; }
    QString filePath() const { return m_path; }
    // Shows the media and the window; false when the media cannot be shown (the window stays hidden),
    // with problem() saying why where there is more to say than that.
    bool present(const LibraryMediaInfo &info, bool autoplay);
    const QString &problem() const { return m_problem; }
    void bringForward(bool autoplay);

    MediaStageView *stage() const { return m_stage; }
    MoviePlayerView *movie() const { return m_movie; }
    QMovie *gif() const { return m_gif; }
    QString subtitle() const;

    Q_INVOKABLE void toggleNote();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void save();
    Q_INVOKABLE void showInFolder();
    Q_INVOKABLE void saveDocumentAs();
    Q_INVOKABLE bool validateCommand(const QString &method) const;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolbar();
    void fitWindow(const QSizeF &media);
    void flash(const QString &message);
    void refreshSubtitle();

    LibraryItem m_item;
    QString m_problem;
    LibraryExporting &m_exporting;
    LibraryCopying &m_copying;
    LibraryPresenting &m_presenting;
    ToolbarLookSetting *m_lookSetting = nullptr;
    ToolbarLook m_look;
    QString m_path;
    LibraryMediaInfo m_info;
    MediaStageView *m_stage = nullptr;
    MoviePlayerView *m_movie = nullptr;
    QMovie *m_gif = nullptr;
    QToolBar *m_toolbar = nullptr;
    QLabel *m_subtitle = nullptr;
    QTimer *m_flash = nullptr;
    CaptureNoteBarModel *m_noteBar = nullptr;
};
