/*
 * Builds the library window and keeps it in step with a shared model. The constructor lays out
 * three panes, with a stack of four pages in the middle one, and then connects the model's signals
 * to methods that work out titles, page and preview afresh from the model's current state. User
 * actions travel the other way: they change the model, are handed to it, or leave as captureWanted
 * for a listener to act on. The toolbar has to be built before the first round of updates, because
 * those write to its subtitle and read its search field. Pane and search field visibility is
 * fitted again whenever widths change.
 */
#include "Framewright/Library/Window/LibraryWindow.h"

#include "Framewright/Design/CentredRow.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Design/ThemedRole.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/Window/LibraryGridView.h"
#include "Framewright/Library/Window/LibraryRecoveredPane.h"
#include "Framewright/Library/Window/LibrarySidebar.h"
#include "Framewright/Library/Window/LibraryViewTexts.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/RecoveredFolder.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Positions of the side panes in the splitter, in the order the constructor adds them; the content
// stack between them is 1. setPaneCollapsed takes an index other than sidebarPane to mean the
// inspector.
constexpr int sidebarPane = 0;
constexpr int inspectorPane = 2;

QLabel *textLabel(const QString &text, qreal points, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The model, thumbnails and shortcuts are held by reference and must outlive the window. The
// preview is held by a QPointer and may go first, which is why its uses test it for null.
LibraryWindow::LibraryWindow(LibraryModel &model, Thumbnails &thumbnails, CapturePreview &preview,
    const ShortcutStore &shortcuts, Environment environment, QWidget *parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_thumbnails(thumbnails)
    , m_preview(&preview)
    , m_shortcuts(shortcuts)
    , m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("FramewrightLibrary"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(minimumContentSize);
    resize(contentSize);

    m_sidebar = new LibrarySidebar(m_model, this);
    m_sidebar->setMinimumWidth(220);
    m_sidebar->setMaximumWidth(320);

    m_content = new QStackedWidget(this);
    m_content->setMinimumWidth(260);
    m_grid = new LibraryGridView(m_model, m_thumbnails, m_content);
    m_grid->setSearch(m_environment.search);
    m_content->addWidget(m_grid);

    // The first-run panel.
    m_emptyState = new QWidget(m_content);
    {
        auto *outer = new QVBoxLayout(m_emptyState);
        outer->setContentsMargins(40, 40, 40, 40);
        auto *panel = new QWidget(m_emptyState);
        auto *column = new QVBoxLayout(panel);
        column->setSpacing(0);
        column->addWidget(textLabel(QStringLiteral("No captures yet"), 20, QFont::DemiBold, panel));
        column->addSpacing(8);
        // Left empty here because the words depend on the area shortcut; refreshTooltips fills
        // them in, at the end of construction and after each shortcut change.
        m_emptyHint = textLabel(QString(), 10, QFont::Normal, panel);
        ThemedRole::keep(m_emptyHint, QPalette::WindowText, Theme::ink2());
        column->addLayout(CentredRow::around(m_emptyHint, 340));
        column->addSpacing(20);
        auto *capture = new QPushButton(QStringLiteral("Capture Area"), panel);
        capture->setDefault(true);
        capture->setMinimumHeight(32);
        connect(capture, &QPushButton::clicked, this, [this] { Q_EMIT captureWanted(CaptureAction::area); });
        column->addWidget(capture, 0, Qt::AlignHCenter);
        outer->addStretch();
        outer->addLayout(CentredRow::around(panel, 420));
        outer->addStretch();
    }
    m_content->addWidget(m_emptyState);

    // The message when nothing matches.
    m_noResults = new QWidget(m_content);
    {
        auto *column = new QVBoxLayout(m_noResults);
        column->setContentsMargins(40, 40, 40, 40);
        column->setSpacing(8);
        m_noResultsText = textLabel(QString(), 10, QFont::Normal, m_noResults);
        m_noResultsText->setObjectName(QStringLiteral("library.noResults"));
        ThemedRole::keep(m_noResultsText, QPalette::WindowText, Theme::ink2());
        m_searchAll = new QPushButton(QStringLiteral("Search All Captures"), m_noResults);
        m_searchAll->setFlat(true);
        // Only the filter is widened. The query stays, so the same search then runs over all
        // captures.
        connect(m_searchAll, &QPushButton::clicked, this, [this] { m_model.setFilter(LibraryFilter::all); });
        column->addStretch();
        column->addWidget(m_noResultsText);
        column->addWidget(m_searchAll, 0, Qt::AlignHCenter);
        column->addStretch();
    }
    m_content->addWidget(m_noResults);

    // The captures kept in "Recovered", a collection of their own.
    m_recovered = new LibraryRecoveredPane(m_content);
    m_content->addWidget(m_recovered);
    // The result of a listing reaches the sidebar through this signal alone; listRecovered itself
    // gets nothing back from the pane.
    connect(m_recovered, &LibraryRecoveredPane::listed, m_sidebar, &LibrarySidebar::setRecoveredCount);
    // Choosing Recovered changes the sidebar and not the model's filter, so the title and the page
    // have to be updated from here.
    connect(m_sidebar, &LibrarySidebar::recoveredChosenChanged, this, [this] {
        updateTitles();
        updateContentState();
    });

    m_inspector = new LibraryInspector(m_model, m_thumbnails, this);
    m_inspector->setFixedWidth(280);
    m_inspector->setSearch(m_environment.search);
    m_inspector->setNoteServices(m_environment.notes);
    m_inspector->setReduceMotionSource(m_environment.reduceMotion);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Dragging a handle cannot squeeze a pane to nothing. Panes disappear only by being hidden,
    // which is what sidebarCollapsed and inspectorCollapsed look at.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_content);
    m_splitter->addWidget(m_inspector);
    // The content takes the extra width when the window grows, as the other panes keep a stretch
    // of 0. The starting sizes 240 + 760 + 280 add up to the initial width of 1280.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes(m_paneSizes);
    setCentralWidget(m_splitter);

    buildToolbar();

    connect(m_grid, &LibraryGridView::openRequested, this, &LibraryWindow::openFirstSelected);
    connect(m_grid, &LibraryGridView::previewToggleRequested, this, &LibraryWindow::togglePreview);
    connect(m_grid, &LibraryGridView::escapePressed, this, [this](bool *handled) {
        // Escape closes only a preview placed over a window. In other cases the flag is left as
        // the grid set it, so the grid can tell that the key was not used here.
        if (m_preview && m_preview->isShowing() && m_preview->placement()
            && m_preview->placement()->kind == CapturePreview::Placement::Kind::over) {
            m_preview->close();
            *handled = true;
        }
    });
    connect(m_grid, &LibraryGridView::menuRequested, this, &LibraryWindow::showItemMenu);
    connect(&m_model, &LibraryModel::filterChanged, this, &LibraryWindow::updateTitles);
    connect(&m_model, &LibraryModel::filterChanged, this, &LibraryWindow::updateContentState);
    connect(&m_model, &LibraryModel::queryChanged, this, &LibraryWindow::updateContentState);
    connect(&m_model, &LibraryModel::contentChanged, this, &LibraryWindow::updateTitles);
    connect(&m_model, &LibraryModel::contentChanged, this, &LibraryWindow::updateContentState);
    connect(&m_model, &LibraryModel::contentChanged, this, &LibraryWindow::listRecovered);
    // A search looks through the library's captures: it leaves the Recovered collection.
    connect(&m_model, &LibraryModel::queryChanged, this, [this] {
        // Emptying the field does not leave Recovered, only typing does. updateContentState is
        // connected to the same signal earlier and so runs while Recovered is still chosen; the
        // change of page relies on the sidebar's recoveredChosenChanged.
        if (!m_model.query().isEmpty())
            m_sidebar->chooseRecovered(false);
    });
    connect(&m_model, &LibraryModel::selectionChanged, this, &LibraryWindow::updateTitles);
    // The open preview follows the selection, once the selection has settled.
    connect(&m_model, &LibraryModel::selectionChanged, this, &LibraryWindow::followSelection, Qt::QueuedConnection);
    connect(&m_model, &LibraryModel::noteRequestChanged, this, [this] {
        // A request for a note needs the inspector on screen. This only opens the pane: when the
        // request ends, the inspector stays as it is.
        if (m_model.noteRequest() && inspectorCollapsed())
            setPaneCollapsed(inspectorPane, false);
    });
    connect(&m_shortcuts, &ShortcutStore::FramewrightShortcutsDidChange, this, &LibraryWindow::refreshTooltips);
    m_grid->installEventFilter(this);
    updateTitles();
    updateContentState();
    listRecovered();
    refreshTooltips();
    fitPanes();
    m_grid->setFocus(Qt::OtherFocusReason);
}

void LibraryWindow::listRecovered()
{
    m_recovered->refresh(RecoveredFolder::path(m_model.records().rootPath()));
}

void LibraryWindow::buildToolbar()
{
    auto *toolbar = new QToolBar(QStringLiteral("Library"), this);
    toolbar->setObjectName(QStringLiteral("FramewrightLibrary"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolbar);

    QAction *sidebar
        = toolbar->addAction(SymbolIcons::icon(QStringLiteral("sidebar.left")), QStringLiteral("Show Sidebar"));
    sidebar->setToolTip(QStringLiteral("Show Sidebar"));
    connect(sidebar, &QAction::triggered, this, &LibraryWindow::toggleSidebar);
    // X11 title bars hold one line: the subtitle stands in the toolbar.
    m_subtitle = new QLabel(toolbar);
    m_subtitle->setObjectName(QStringLiteral("library.subtitle"));
    m_subtitle->setContentsMargins(8, 0, 8, 0);
    ThemedRole::keep(m_subtitle, QPalette::WindowText, Theme::ink2());
    toolbar->addWidget(m_subtitle);
    auto *spacer = new QWidget(toolbar);
    // The expanding spacer takes up the free width, which keeps the subtitle at the left and
    // pushes the buttons and search to the right.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    for (CaptureAction action : { CaptureAction::area, CaptureAction::window, CaptureAction::fullscreen,
             CaptureAction::scrolling, CaptureAction::recording }) {
        if (action == CaptureAction::recording)
            toolbar->addSeparator();
        QAction *item
            = toolbar->addAction(SymbolIcons::icon(CaptureActions::symbol(action)), CaptureActions::title(action));
        item->setObjectName(QStringLiteral("FramewrightLibraryCapture.%1").arg(CaptureActions::rawValue(action)));
        // The raw value travels with the action so that refreshTooltips can later find out which
        // capture the button stands for.
        item->setData(CaptureActions::rawValue(action));
        connect(item, &QAction::triggered, this, [this, action] { Q_EMIT captureWanted(action); });
        m_captureActions.append(item);
    }
    toolbar->addSeparator();
    m_search = new QLineEdit(toolbar);
    m_search->setObjectName(QStringLiteral("FramewrightLibrarySearch"));
    m_search->setPlaceholderText(QStringLiteral("Search notes, text and names"));
    m_search->setToolTip(QStringLiteral("Search notes, text and names"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(210);
    m_search->addAction(SymbolIcons::icon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.setQuery(text); });
    // Return leaves the field for the grid, so that the keys of the selection work at once.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_grid->setFocus(Qt::OtherFocusReason); });
    m_search->installEventFilter(this);
    // Qt shows and hides a toolbar widget through the action that addWidget returns, not through
    // the widget itself. Both actions are kept for that reason.
    m_searchFieldAction = toolbar->addWidget(m_search);
    auto *searchButton = new QToolButton(toolbar);
    searchButton->setIcon(SymbolIcons::icon(QStringLiteral("magnifyingglass")));
    searchButton->setToolTip(QStringLiteral("Search notes, text and names"));
    connect(searchButton, &QToolButton::clicked, this, &LibraryWindow::focusSearch);
    m_searchButtonAction = toolbar->addWidget(searchButton);
    // The field and its button stand in for each other: one is visible while the other is hidden.
    // fitSearchField and focusSearch keep to this by setting both together.
    m_searchButtonAction->setVisible(false);
    QAction *inspector
        = toolbar->addAction(SymbolIcons::icon(QStringLiteral("sidebar.right")), QStringLiteral("Show Inspector"));
    inspector->setToolTip(QStringLiteral("Show Inspector"));
    connect(inspector, &QAction::triggered, this, &LibraryWindow::toggleInspector);
}

void LibraryWindow::refreshTooltips()
{
    for (QAction *action : std::as_const(m_captureActions)) {
        if (const std::optional<CaptureAction> capture = CaptureActions::fromRawValue(action->data().toInt()))
            action->setToolTip(CaptureActions::helpTitle(*capture, m_shortcuts));
    }
    const std::optional<Shortcut> area = m_shortcuts.shortcut(CaptureAction::area);
    // Without an area shortcut the hint drops its "Press ..." sentence and keeps the one about
    // where captures stay.
    m_emptyHint->setText(LibraryViewTexts::emptyHint(area ? std::optional(area->description()) : std::nullopt));
}

QString LibraryWindow::subtitle() const
{
    // The total counts the items in the sections now listed, not the whole library. Sections of 5
    // and 7 items with 3 selected give "3 of 12 selected".
    int total = 0;
    for (const LibrarySection &section : m_model.sections())
        total += int(section.items.size());
    return LibraryViewTexts::subtitle(int(m_model.selectedItems().size()), total);
}

void LibraryWindow::updateTitles()
{
    // Recovered is not a filter, so its title is tested first; the model keeps its own filter
    // underneath.
    setWindowTitle(
        m_sidebar->recoveredChosen() ? QStringLiteral("Recovered") : LibraryFilters::title(m_model.filter()));
    m_subtitle->setText(subtitle());
}

void LibraryWindow::updateContentState()
{
    // The order of the tests matters. Recovered comes first because it can be shown even for an
    // empty library. The empty library comes before the empty sections, or a first run would read
    // as a search that found nothing.
    if (m_sidebar->recoveredChosen()) {
        m_content->setCurrentWidget(m_recovered);
    } else if (m_model.isEmpty()) {
        m_content->setCurrentWidget(m_emptyState);
    } else if (m_model.sections().isEmpty()) {
        m_noResultsText->setText(LibraryViewTexts::noResults(m_model.filter(), m_model.query()));
        m_searchAll->setVisible(LibraryViewTexts::offersSearchAll(m_model.filter(), m_model.query()));
        m_content->setCurrentWidget(m_noResults);
    } else {
        // Asked before the switch, because the old page loses the focus when it is hidden. The
        // grid takes over the focus of the page it replaces, but not that of the search field, so
        // results can change while the user types.
        const bool hadFocus = !m_content->currentWidget() || m_content->currentWidget()->hasFocus();
        m_content->setCurrentWidget(m_grid);
        if (hadFocus && !m_search->hasFocus())
            m_grid->setFocus(Qt::OtherFocusReason);
    }
}

bool LibraryWindow::sidebarCollapsed() const
{
    // isHidden tells whether the pane itself was hidden. isVisible would also be false while the
    // window is not on screen yet, and the fitting in the constructor would then take both panes
    // for collapsed.
    return m_sidebar->isHidden();
}

bool LibraryWindow::inspectorCollapsed() const
{
    return m_inspector->isHidden();
}

void LibraryWindow::setPaneCollapsed(int index, bool collapsed)
{
    QWidget *pane = index == sidebarPane ? static_cast<QWidget *>(m_sidebar) : m_inspector;
    if (pane->isHidden() == collapsed)
        return;
    pane->setVisible(!collapsed);
    fitSearchField();
}

void LibraryWindow::fitPanes()
{
    // The present states go in together with the window's width, and the answer is applied pane by
    // pane.
    const LibraryPaneFitting::Panes panes = m_fitting.fit(width(), { sidebarCollapsed(), inspectorCollapsed() });
    setPaneCollapsed(sidebarPane, panes.sidebarCollapsed);
    setPaneCollapsed(inspectorPane, panes.inspectorCollapsed);
    // Needed even when neither pane changes: setPaneCollapsed then returns before it fits the
    // field, although the width may be new.
    fitSearchField();
}

void LibraryWindow::fitSearchField()
{
    // The action is null until buildToolbar has added the field, and before that there is nothing
    // to fit.
    if (!m_searchFieldAction)
        return;
    // A content width of 760 beside an open sidebar counts as 760 and is roomy. A width of 800
    // with the sidebar collapsed counts as 650, which falls below 660 and is not.
    const int room = m_content->width() - (sidebarCollapsed() ? 150 : 0);
    const bool roomy = room >= 660;
    // A narrow window folds an idle field into its button.
    const bool folded = !roomy && !m_search->hasFocus() && m_search->text().isEmpty();
    // A field that has the focus or holds text never folds, so typing is not cut off and an active
    // query stays in view.
    m_searchFieldAction->setVisible(!folded);
    m_searchButtonAction->setVisible(folded);
    m_search->setMinimumWidth(roomy ? 210 : 120);
}

void LibraryWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitPanes();
}

void LibraryWindow::closeEvent(QCloseEvent *event)
{
    // Closing hides the window; it and its model live for the rest of the run.
    if (m_preview && m_preview->isShowing() && m_preview->placement() && m_preview->placement()->window.data() == this)
        m_preview->close();
    // Sent before the event returns to Qt, so listeners run while the window is still on screen. A
    // preview placed elsewhere has been left open.
    Q_EMIT closed();
    event->accept();
}

bool LibraryWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the field does. The queued call lets the field finish losing
    // the focus before it may be folded away.
    if (watched == m_search && event->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(this, &LibraryWindow::fitSearchField, Qt::QueuedConnection);
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        m_grid->setFocus(Qt::OtherFocusReason);
        // Reporting the key as handled keeps it from the field, so the press only moves the focus.
        return true;
    }
    // Escape clears the search, as in every search field; no shortcut of the window takes it first.
    const auto isEscape = [event] {
        // The cast is valid for key events only, so callers must test the event type first.
        // ShortcutOverride qualifies, as Qt delivers it as a QKeyEvent too.
        const auto *key = static_cast<QKeyEvent *>(event);
        return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    };
    // Qt sends this event ahead of its shortcut matching. Accepting it makes Escape arrive as an
    // ordinary key press, which the next branch handles. With an empty field neither branch
    // applies and Escape goes its usual way.
    if (watched == m_search && event->type() == QEvent::ShortcutOverride && isEscape() && !m_search->text().isEmpty()) {
        event->accept();
        return true;
    }
    if (watched == m_search && event->type() == QEvent::KeyPress && isEscape() && !m_search->text().isEmpty()) {
        // Clearing emits textChanged, which also empties the model's query.
        m_search->clear();
        return true;
    }
    // Dragging a splitter handle or hiding a pane changes the content's width without resizing the
    // window, so resizeEvent alone would miss it.
    if (watched == m_grid && event->type() == QEvent::Resize)
        fitSearchField();
    return QMainWindow::eventFilter(watched, event);
}

// Answers whether a command can run now, by the name of the invokable method. The names are
// compared as strings, so renaming a method means changing its name here as well.
bool LibraryWindow::validateCommand(const QString &method) const
{
    if (method == QLatin1String("copy") || method == QLatin1String("showInFileManager"))
        return !m_model.selection().isEmpty();
    if (method == QLatin1String("saveDocumentAs"))
        return m_model.selectedItems().size() == 1;
    if (method == QLatin1String("copyRecognizedText")) {
        const QList<LibraryItem> selected = m_model.selectedItems();
        return selected.size() == 1 && LibraryItems::hasText(selected.first());
    }
    if (method == QLatin1String("selectAll"))
        return m_model.visibleCount() > 0;
    // Commands without a condition, such as focusSearch or toggleSidebar, end up here, and so does
    // an unknown name.
    return true;
}

void LibraryWindow::copy()
{
    // The selection is checked again here and in the commands below, since each can be invoked
    // without validateCommand being asked first.
    const QList<LibraryItem> selected = m_model.selectedItems();
    if (!selected.isEmpty())
        m_model.copy(selected);
}

void LibraryWindow::copyRecognizedText()
{
    const QList<LibraryItem> selected = m_model.selectedItems();
    if (selected.size() == 1)
        m_model.copyText(selected.first());
}

void LibraryWindow::showInFileManager()
{
    const QList<LibraryItem> selected = m_model.selectedItems();
    if (!selected.isEmpty())
        m_model.showInFolder(selected);
}

void LibraryWindow::saveDocumentAs()
{
    const QList<LibraryItem> selected = m_model.selectedItems();
    if (selected.size() == 1)
        m_model.exporting().askToSave(selected.first());
}

void LibraryWindow::selectAll()
{
    m_model.selectAll();
    // Puts the focus where the selection is, so that the next keys act on it even if the command
    // came while the search field was in use.
    m_grid->setFocus(Qt::OtherFocusReason);
}

void LibraryWindow::focusSearch()
{
    // The field has to be visible before it can take the focus. Once focused it stays unfolded,
    // until it loses the focus empty in a narrow window.
    m_searchFieldAction->setVisible(true);
    m_searchButtonAction->setVisible(false);
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

void LibraryWindow::toggleSidebar()
{
    // Applied directly, without asking m_fitting, so the choice takes effect at any width. The
    // next resize passes it to the fitting as the current state.
    setPaneCollapsed(sidebarPane, !sidebarCollapsed());
}

void LibraryWindow::toggleInspector()
{
    setPaneCollapsed(inspectorPane, !inspectorCollapsed());
}

void LibraryWindow::openFirstSelected()
{
    const QList<LibraryItem> selected = m_model.selectedItems();
    if (!selected.isEmpty())
        m_model.presenting().open(selected.first());
}

std::optional<CapturePreview::Content> LibraryWindow::previewContent() const
{
    const std::optional<LibraryItem> item = m_model.previewItem();
    // Having no item to preview is an ordinary result: togglePreview then does nothing, and
    // followSelection hands the empty value on to the preview.
    if (!item)
        return std::nullopt;
    CapturePreview::Content content;
    content.id = item->id;
    content.path = m_model.records().filePath(*item);
    content.kind = item->kind;
    content.size = CapturePreview::pointSize(*item, content.path, devicePixelRatioF(), m_thumbnails);
    return content;
}

void LibraryWindow::togglePreview()
{
    if (!m_preview)
        return;
    const std::optional<CapturePreview::Content> content = previewContent();
    if (!content)
        return;
    // Only a preview of this very item is closed. If another item is showing, the call goes on and
    // shows the new one instead.
    if (m_preview->isShowing(content->id)) {
        m_preview->close();
        return;
    }
    // The callback is handed to the preview and may run after the model is gone, which a plain
    // reference could not reveal. It captures nothing of the window itself.
    QPointer<LibraryModel> model(&m_model);
    m_preview->show(*content, CapturePreview::Placement::over(this),
        [model](const CapturePreview::Content &shown, const std::optional<QRectF> &frame) {
            if (!model)
                return;
            // Looked up again by id, because the capture may have left the library while its
            // preview was open; then nothing is pinned. A frame is rounded to whole coordinates,
            // so 10.6 becomes 11.
            if (const std::optional<LibraryItem> item = model->item(shown.id))
                model->pin(*item, frame ? std::optional(frame->toRect()) : std::nullopt);
        });
}

void LibraryWindow::followSelection()
{
    // Only a preview over a window follows the selection; one with another placement keeps what it
    // shows.
    if (!m_preview || !m_preview->isShowing() || !m_preview->placement()
        || m_preview->placement()->kind != CapturePreview::Placement::Kind::over)
        return;
    m_preview->update(previewContent());
}

void LibraryWindow::showItemMenu(const QUuid &id, const QPoint &globalPosition)
{
    const std::optional<LibraryItem> item = m_model.item(id);
    // The id may no longer belong to a capture, and then no menu opens.
    if (!item)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("library.itemMenu"));
    // popup returns at once, so the menu has to live on the heap beyond this method. The attribute
    // deletes it when it closes; otherwise the menus would pile up as children of the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    LibraryItemMenu::fill(*menu, *item, m_model, m_environment.search);
    menu->popup(globalPosition);
}
