#pragma once

#include "Framewright/Design/ToolbarLook.h"
#include "Framewright/Editor/EditorBottomBar.h"
#include "Framewright/Editor/EditorMenuValidation.h"
#include "Framewright/Editor/EditorTool.h"
#include "Framewright/Services/CaptureEditor.h"

#include "Framewright/Notes/NoteServices.h"
#include <QDateTime>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <optional>

class CaptureNoteBarModel;
class EditorCanvasView;
class SearchGlow;
class EditorDocumentView;
class EditorTextInspector;
class EditorTextModel;
class PreferencesStore;
class ScreenshotSearchController;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QUndoStack;

// The annotation editor: one window per open capture, with the zoomable canvas, the bottom bar, the
// collapsible recognised-text inspector and the toolbar. It never writes the library itself: every
// edit leaves it through the onSave hook, half a second after the last change, as it closes
// (in the background) and as the program quits (at once). Its menu commands are invokable methods
// named as the main menu sends them.
class EditorWindow : public QMainWindow, public CaptureEditor
{
    Q_OBJECT

public:
    // With note services, a picture of the library gets its note strip and the Note action.
    EditorWindow(const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks,
        PreferencesStore &preferences, QWidget *parent = nullptr, const std::optional<NoteServices> &notes = {});
    ~EditorWindow() override;

    // CaptureEditor
    std::optional<LibraryItem> item() const override { return m_item; }
    std::optional<QImage> currentPixels() const override;
    void bringForward() override;
    // Searches the web for the picture with its edits.
    bool searchScreenshot(std::function<void()> onFinish) override;
    void savePendingEdits() override;
    // The program's web search, which the search button follows and stops; none leaves the button
    // in its plain state.
    void setSearch(ScreenshotSearchController *search);
    // The search button: stops this capture's running search, else starts one.
    void toggleSearch();

    EditorCanvasView *canvas() const;
    EditorDocumentView *page() const { return m_page; }
    EditorBottomBar *bottomBar() const { return m_bottomBar; }
    EditorTextModel *textModel() const { return m_textModel; }
    EditorTextInspector *inspector() const { return m_inspector; }
    // Shows or hides the note strip (the Note action).
    Q_INVOKABLE void toggleNote();
    // Qt windows have no subtitle: the line under the toolbar takes its place.
    QString subtitle() const;
    bool hasUnsavedEdits() const { return m_hasUnsavedEdits; }
    // Whether the window has been closed for good.
    bool hasClosed() const { return m_closed; }
    bool isCropping() const;
    bool isInspectorShown() const;
    // Whether closing now is still being decided (the prompt is up).
    QMessageBox *closePrompt() const { return m_prompt; }

    // What the menus may offer; enabled and checked by the command's method name.
    EditorMenuValidation::Answer validate(const QByteArray &method, int tag = 0) const;
    // The main menu asks before it opens.
    Q_INVOKABLE bool validateCommand(const QString &method) const;

    // Writes pending edits through onSave now (now: before returning).
    void saveEdits(bool now);
    // The file a drag carries out, in the private drag folder.
    // The rendered picture is encoded and written away from the GUI thread.
    void prepareDragFile(std::function<void(std::optional<EditorDragFile>)> done);
    QMenu *zoomMenu(QWidget *parent);
    void recognizeText();
    void showTextInspector();

    // Menu and toolbar commands.
    Q_INVOKABLE void copy();
    Q_INVOKABLE void copyRecognizedText();
    Q_INVOKABLE void saveDocumentAs();
    Q_INVOKABLE void done();
    Q_INVOKABLE void cropImage();
    Q_INVOKABLE void applyCrop();
    Q_INVOKABLE void cancelCrop();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void zoomToActualSize();
    Q_INVOKABLE void zoomToFit();
    Q_INVOKABLE void zoomToPreset(int percent);
    Q_INVOKABLE void toggleInspector();
    Q_INVOKABLE void selectMoveTool() { select(EditorTool::move); }
    Q_INVOKABLE void selectArrowTool() { select(EditorTool::arrow); }
    Q_INVOKABLE void selectRectangleTool() { select(EditorTool::rectangle); }
    Q_INVOKABLE void selectHighlighterTool() { select(EditorTool::highlighter); }
    Q_INVOKABLE void selectPenTool() { select(EditorTool::pen); }
    Q_INVOKABLE void selectTextTool() { select(EditorTool::text); }
    Q_INVOKABLE void selectStepTool() { select(EditorTool::step); }
    Q_INVOKABLE void selectRedactTool() { select(EditorTool::redact); }
    void selectRedactionMode(int tag);

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbars();
    // Sizes the window for the picture. The chrome (menu bar, toolbar, note strip, bottom bar) is
    // estimated from size hints until the window has been laid out, and measured from then on.
    void fitWindow(std::optional<int> chrome = std::nullopt);
    int estimatedChrome() const;
    void select(EditorTool tool);
    void editsDidChange();
    void imageDidChange();
    void endCrop();
    void askToSave();
    void discardEditsAndClose();
    void closeDecided();
    void willClose();
    void appWillTerminate();
    void flash(const QString &message);
    void refreshSubtitle();
    QString standardSubtitle() const;
    QString resolvedExportName(const QString &extension) const;
    void updateToolActions();
    void refreshSearchButton();

    std::optional<LibraryItem> m_item;
    CaptureEditorHooks m_hooks;
    PreferencesStore &m_preferences;
    QDateTime m_createdAt;
    QString m_kindTitle;
    ToolbarLook m_look;

    QUndoStack *m_history = nullptr;
    EditorDocumentView *m_page = nullptr;
    EditorBottomBar *m_bottomBar = nullptr;
    QSplitter *m_split = nullptr;
    EditorTextModel *m_textModel = nullptr;
    EditorTextInspector *m_inspector = nullptr;
    CaptureNoteBarModel *m_noteBar = nullptr;
    QToolBar *m_toolbar = nullptr;
    QToolBar *m_cropToolbar = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_cropHint = nullptr;
    QActionGroup *m_tools = nullptr;
    QActionGroup *m_colors = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QMenu *m_redactMenu = nullptr;
    QPointer<QMessageBox> m_prompt;
    QPointer<ScreenshotSearchController> m_search;
    QPointer<SearchGlow> m_searchGlow;

    QTimer *m_autosave = nullptr;
    QTimer *m_flash = nullptr;
    bool m_hasUnsavedEdits = false;
    bool m_didSaveEdits = false;
    bool m_closeIsDecided = false;
    bool m_closed = false;
    bool m_fittedToMeasuredChrome = false;
    // The chrome the window was last fitted for.
    int m_fittedChrome = 0;
    int m_ocrRevision = 0;
};
