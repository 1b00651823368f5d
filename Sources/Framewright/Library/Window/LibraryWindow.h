#pragma once

#include "Framewright/Library/Window/LibraryInspector.h"
#include "Framewright/Library/Window/LibraryItemMenu.h"
#include "Framewright/Library/Window/LibraryPaneFitting.h"
#include "Framewright/QuickAccess/CapturePreview.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class LibraryGridView;
class LibraryModel;
class LibraryRecoveredPane;
class LibrarySidebar;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class ShortcutStore;
class Thumbnails;
enum class CaptureAction : int;

// The library window: filters on the left, the day-grouped grid in the middle and the inspector on
// the right, a toolbar with the capture buttons and the search field, and the main menu's commands
// for the selection (answered through CommandRouting). GUI thread only.
class LibraryWindow : public QMainWindow
{
    Q_OBJECT

public:
    struct Environment
    {
        // The web search of the screenshots, which the inspector and the item menu follow and stop.
        QPointer<ScreenshotSearchController> search;
        NoteServices notes;
        std::function<bool()> reduceMotion;
    };

    static constexpr QSize contentSize { 1280, 800 };
    static constexpr QSize minimumContentSize { 760, 520 };

    LibraryWindow(LibraryModel &model, Thumbnails &thumbnails, CapturePreview &preview, const ShortcutStore &shortcuts,
        Environment environment, QWidget *parent = nullptr);

    LibraryGridView *grid() const { return m_grid; }
    LibrarySidebar *sidebar() const { return m_sidebar; }
    LibraryRecoveredPane *recovered() const { return m_recovered; }
    LibraryInspector *inspector() const { return m_inspector; }
    QString subtitle() const;
    bool sidebarCollapsed() const;
    bool inspectorCollapsed() const;

    // The main menu's commands, found through CommandRouting.
    Q_INVOKABLE bool validateCommand(const QString &method) const;
    Q_INVOKABLE void copy();
    Q_INVOKABLE void copyRecognizedText();
    Q_INVOKABLE void showInFileManager();
    // Save As of the one selected capture: a copy where the user chooses.
    Q_INVOKABLE void saveDocumentAs();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void focusSearch();
    Q_INVOKABLE void toggleSidebar();
    Q_INVOKABLE void toggleInspector();

Q_SIGNALS:
    void closed();
    // The toolbar or the first-run panel asks for a capture.
    void captureWanted(CaptureAction action);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void fitPanes();
    void fitSearchField();
    void setPaneCollapsed(int index, bool collapsed);
    void updateTitles();
    void updateContentState();
    // Lists the library's "Recovered" folder again, away from this thread.
    void listRecovered();
    void refreshTooltips();
    void togglePreview();
    void followSelection();
    void showItemMenu(const QUuid &id, const QPoint &globalPosition);
    void openFirstSelected();
    std::optional<CapturePreview::Content> previewContent() const;

    LibraryModel &m_model;
    Thumbnails &m_thumbnails;
    QPointer<CapturePreview> m_preview;
    const ShortcutStore &m_shortcuts;
    Environment m_environment;
    LibrarySidebar *m_sidebar = nullptr;
    QStackedWidget *m_content = nullptr;
    LibraryGridView *m_grid = nullptr;
    LibraryInspector *m_inspector = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptyHint = nullptr;
    QWidget *m_noResults = nullptr;
    QLabel *m_noResultsText = nullptr;
    QPushButton *m_searchAll = nullptr;
    LibraryRecoveredPane *m_recovered = nullptr;
    QSplitter *m_splitter = nullptr;
    QLabel *m_subtitle = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchFieldAction = nullptr;
    QAction *m_searchButtonAction = nullptr;
    QList<QAction *> m_captureActions;
    LibraryPaneFitting m_fitting;
    QList<int> m_paneSizes { 240, 760, 280 };
};
