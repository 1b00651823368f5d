/*
 * Runs the editor for one picture: a page with its canvas, two toolbars of which one shows at a
 * time, a bottom bar and a side panel for recognised text. Every move of the undo stack marks the
 * edits unsaved and restarts a short timer, whose timeout renders the canvas and passes the result
 * to the save hook. Cropping is a separate mode that blocks tool changes, undo and Save As until
 * it ends. Closing goes through closeEvent(), which may ask first, and then willClose(), which
 * saves and detaches the window. Text recognition and file writing finish later, so their
 * callbacks hold the window weakly.
 */
#include "Framewright/Editor/EditorWindow.h"

#include "Framewright/Editor/RelativeDate.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorCanvasView.h"
#include "Framewright/Editor/EditorDocumentView.h"
#include "Framewright/Editor/EditorDragFolder.h"
#include "Framewright/Editor/EditorRedactionChoice.h"
#include "Framewright/Editor/EditorTextInspector.h"
#include "Framewright/Editor/EditorWindowLayout.h"
#include "Framewright/Editor/ImageSavePanel.h"
#include "Framewright/Notes/CaptureNoteBar.h"
#include "Framewright/Notes/CaptureNoteBarModel.h"
#include "Framewright/Search/SearchGlow.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Imaging/ImageEncoder.h"
#include "FramewrightCore/Layout/EditorZoom.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ExportFolder.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QTimeZone>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

QString cropHintText()
{
    return QStringLiteral("Drag the corners or edges, then press \u21A9");
}

// Draws a 14-point circle centred in a 22-point square. The pixmap is made in device pixels, so a
// ratio of 2 gives 44 by 44, and the ratio is set before painting so that the coordinates below
// stay in points. Filling with transparent comes first because a new pixmap has undefined
// contents.
QIcon swatch(const QColor &color, const QPalette &palette)
{
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap picture(QSize(22, 22) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(QPen(Theme::isDark(palette) ? QColor(255, 255, 255, 102) : QColor(0, 0, 0, 64), 0.5));
    painter.drawEllipse(QRectF(4, 4, 14, 14));
    return QIcon(picture);
}

} // namespace

// Without an item the picture counts as taken now and no stored text or note strip is available.
// The hooks are moved into the member, so the body must read m_hooks and not the emptied
// parameter.
EditorWindow::EditorWindow(const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks,
    PreferencesStore &preferences, QWidget *parent, const std::optional<NoteServices> &notes)
    : QMainWindow(parent)
    , m_item(item)
    , m_hooks(std::move(hooks))
    , m_preferences(preferences)
    , m_createdAt(item ? item->createdAt : QDateTime::currentDateTime())
    , m_kindTitle(EditorWindowLayout::kindTitle(item))
    , m_look(ToolbarLooks::current(preferences.completeView()))
{
    // Closing hides the window but does not delete it, so receivers of closed() and the onClose
    // hook still get a live object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(m_kindTitle);
    setMinimumSize(EditorWindowLayout::minimumSize);

    m_history = new QUndoStack(this);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSizeF points = EditorWindowLayout::pointSize(
        image.size(), screen ? std::optional<double>(screen->devicePixelRatio()) : std::nullopt);
    m_page = new EditorDocumentView(image, points, &m_preferences);
    canvas()->setUndoStack(m_history);

    // A stored text, even an empty one, counts as a finished reading: showTextInspector() starts a
    // recognition only when there is no text at all.
    std::optional<QString> storedText;
    if (m_item)
        storedText = m_item->ocrText;
    m_textModel = new EditorTextModel(storedText, this);

    // The editor column: the page over the bottom bar; the inspector beside it, hidden at first.
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(m_page, 1);
    // The note strip needs a library item and all three services. It is set up before
    // buildToolbars(), which adds the Note button only if the model exists by then.
    if (m_item && notes && notes->library && notes->dictation && notes->writing) {
        m_noteBar = new CaptureNoteBarModel(*m_item, *notes, this);
        columnLayout->addWidget(new CaptureNoteBar(*m_noteBar, column));
    }
    // The bottom bar keeps these callbacks, so they hold the window weakly. A call after the
    // window is gone still returns a menu, only an empty one.
    QPointer<EditorWindow> self(this);
    m_bottomBar
        = new EditorBottomBar([self](QWidget *owner) { return self ? self->zoomMenu(owner) : new QMenu(owner); },
            [self](std::function<void(std::optional<EditorDragFile>)> done) {
                if (self)
                    self->prepareDragFile(std::move(done));
            },
            column);
    columnLayout->addWidget(m_bottomBar);
    column->setMinimumWidth(360);
    connect(m_bottomBar, &EditorBottomBar::copyRequested, this, &EditorWindow::copy);
    connect(m_bottomBar->dragSource(), &EditorDragSource::dragFailed, this,
        [this] { flash(QStringLiteral("Couldn't make the file to drag")); });
    connect(m_bottomBar, &EditorBottomBar::searchRequested, this, &EditorWindow::toggleSearch);
    // The pin hook gets the rendered picture, marks included, and is skipped when there is nothing
    // to render.
    connect(m_bottomBar, &EditorBottomBar::pinRequested, this, [this] {
        if (const std::optional<QImage> rendered = canvas()->renderedImage(); rendered && m_hooks.onPin)
            m_hooks.onPin(*rendered);
    });

    m_inspector = new EditorTextInspector(*m_textModel);
    connect(m_inspector, &EditorTextInspector::recognizeRequested, this, &EditorWindow::recognizeText);
    connect(m_inspector, &EditorTextInspector::copyRequested, this, &EditorWindow::copyRecognizedText);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->addWidget(column);
    m_split->addWidget(m_inspector);
    // Extra width goes to the editor column while the inspector keeps its own. The column cannot
    // be collapsed, so dragging the handle leaves at least its minimum of 360.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setCollapsible(0, false);
    m_inspector->hide();
    setCentralWidget(m_split);

    // Must come before the connections and calls below: they use the undo and redo actions, the
    // subtitle label and the toolbar's size hint, all created here.
    buildToolbars();

    // Gathers quick edits into one save. Each edit restarts the half second, so three edits 200 ms
    // apart lead to a single save 500 ms after the last one.
    m_autosave = new QTimer(this);
    m_autosave->setSingleShot(true);
    m_autosave->setInterval(500);
    connect(m_autosave, &QTimer::timeout, this, [this] { saveEdits(false); });
    // Puts the standard subtitle back two seconds after a message. While cropping, the label is
    // left alone because cropImage() has put the hint there.
    m_flash = new QTimer(this);
    m_flash->setSingleShot(true);
    m_flash->setInterval(2000);
    connect(m_flash, &QTimer::timeout, this, [this] {
        if (!isCropping())
            refreshSubtitle();
    });

    // The index changes on a push, an undo and a redo alike, so stepping back is saved just like a
    // new edit.
    connect(m_history, &QUndoStack::indexChanged, this, &EditorWindow::editsDidChange);
    connect(m_history, &QUndoStack::canUndoChanged, m_undoAction, &QAction::setEnabled);
    connect(m_history, &QUndoStack::canRedoChanged, m_redoAction, &QAction::setEnabled);
    connect(canvas(), &EditorCanvasView::imageChanged, this, &EditorWindow::imageDidChange);
    connect(canvas(), &EditorCanvasView::cropRequested, this, &EditorWindow::cropImage);
    connect(canvas(), &EditorCanvasView::toolChanged, this, &EditorWindow::updateToolActions);
    connect(m_page, &EditorDocumentView::scaleChanged, this,
        [this](double scale) { m_bottomBar->setZoomText(EditorZoom::percent(scale)); });
    // Two ways to notice the end of the program. The event filter sees the Quit event early enough
    // to keep closeEvent() from asking; aboutToQuit also covers an exit that sends no such event.
    // willClose() removes both.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &EditorWindow::appWillTerminate);
    qApp->installEventFilter(this);

    refreshSubtitle();
    fitWindow();
    canvas()->setFocus();
}

EditorWindow::~EditorWindow()
{
    // The children outlive this part of the window: none of their last signals may reach it.
    m_history->disconnect(this);
    canvas()->disconnect(this);
    m_page->disconnect(this);
}

// Usable only after the constructor has created the page, which owns the way to the canvas.
EditorCanvasView *EditorWindow::canvas() const
{
    return m_page->canvas();
}

// Fills the editor toolbar and the crop toolbar and puts both in the top area, with the crop one
// hidden. The order of the calls is the order of the buttons. The canvas must exist, since its
// tool and colour decide which buttons start checked.
void EditorWindow::buildToolbars()
{
    // In the text-only look the actions get empty icons, leaving just their titles.
    const bool words = m_look == ToolbarLook::textOnly;
    m_toolbar = new QToolBar(QStringLiteral("Editor"), this);
    m_toolbar->setObjectName(QStringLiteral("FramewrightEditor.") + ToolbarLooks::rawValue(m_look));
    ToolbarLooks::useToolbarLook(m_toolbar, m_look);

    // Each action carries its tool as a number, which updateToolActions() compares with the
    // canvas. The connection uses triggered, which setChecked() does not emit, so updating the
    // check marks cannot call select() again.
    m_tools = new QActionGroup(this);
    m_tools->setExclusive(true);
    for (EditorTool tool : EditorTools::allCases()) {
        QAction *action = m_toolbar->addAction(words ? QIcon() : EditorTools::icon(tool), EditorTools::title(tool));
        action->setCheckable(true);
        action->setData(int(tool));
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(EditorTools::title(tool), EditorTools::keyLetter(tool).toUpper()));
        m_tools->addAction(action);
        connect(action, &QAction::triggered, this, [this, tool] { select(tool); });
    }
    // The Redact button opens the redaction modes beside it.
    m_redactMenu = new QMenu(QStringLiteral("Redact"), this);
    for (EditorRedactionMode mode : EditorRedactionModes::allCases()) {
        QAction *item = m_redactMenu->addAction(EditorRedactionModes::title(mode));
        item->setCheckable(true);
        item->setData(EditorRedactionModes::rawValue(mode));
        connect(item, &QAction::triggered, this,
            [this, mode] { selectRedactionMode(EditorRedactionModes::rawValue(mode)); });
    }
    // The check marks are set each time the menu opens, from the canvas's current mode. A click
    // toggles a checkable item by itself, and this corrects the result at the next opening.
    connect(m_redactMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : m_redactMenu->actions())
            item->setChecked(item->data().toInt() == EditorRedactionModes::rawValue(canvas()->redactionMode()));
    });
    // Takes the button of the last tool added, so the list of tools must not be empty and must end
    // with the redaction tool. A new tool appended after it would receive this menu instead. The
    // main part of the button still selects the tool; the arrow opens the menu.
    if (auto *redact = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(m_tools->actions().constLast()))) {
        redact->setMenu(m_redactMenu);
        redact->setPopupMode(QToolButton::MenuButtonPopup);
    }
    updateToolActions();

    m_toolbar->addSeparator();
    m_colors = new QActionGroup(this);
    m_colors->setExclusive(true);
    const QList<Theme::AnnotationColor> &palette = Theme::annotationColors();
    // If the canvas colour matches no palette entry, the third swatch is shown as chosen. The
    // search stops at the first match, so a colour listed twice checks its earlier button.
    int selected = 2;
    for (int i = 0; i < palette.size(); ++i) {
        if (palette.at(i).color == canvas()->color()) {
            selected = i;
            break;
        }
    }
    for (int i = 0; i < palette.size(); ++i) {
        QAction *action = m_toolbar->addAction(swatch(palette.at(i).color, this->palette()), palette.at(i).name);
        action->setCheckable(true);
        action->setChecked(i == selected);
        action->setToolTip(palette.at(i).name);
        m_colors->addAction(action);
        const QColor color = palette.at(i).color;
        connect(action, &QAction::triggered, this, [this, color] { canvas()->setColor(color); });
    }
    m_toolbar->addSeparator();
    QAction *crop
        = m_toolbar->addAction(words ? QIcon() : SymbolIcons::icon(QStringLiteral("crop")), QStringLiteral("Crop"));
    crop->setToolTip(QStringLiteral("Crop (C)"));
    connect(crop, &QAction::triggered, this, &EditorWindow::cropImage);

    // This empty widget and its twin after the label share the free width, which keeps the
    // subtitle in the middle of the space between the two groups of buttons.
    auto *spring = new QWidget(m_toolbar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spring);
    m_subtitle = new QLabel(m_toolbar);
    // Messages can contain a folder name from the disk. As plain text, a name such as <b>x</b> is
    // shown literally and not read as markup.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle->setContentsMargins(8, 0, 8, 0);
    m_toolbar->addWidget(m_subtitle);
    auto *spring2 = new QWidget(m_toolbar);
    spring2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spring2);

    m_undoAction = m_toolbar->addAction(
        words ? QIcon() : SymbolIcons::icon(QStringLiteral("arrow.uturn.backward")), QStringLiteral("Undo"));
    // The stack reports only changes of canUndo and canRedo, so the disabled state of a new, empty
    // stack has to be set by hand here and for redo below.
    m_undoAction->setEnabled(false);
    connect(m_undoAction, &QAction::triggered, this, &EditorWindow::undo);
    m_redoAction = m_toolbar->addAction(
        words ? QIcon() : SymbolIcons::icon(QStringLiteral("arrow.uturn.forward")), QStringLiteral("Redo"));
    m_redoAction->setEnabled(false);
    connect(m_redoAction, &QAction::triggered, this, &EditorWindow::redo);
    QAction *recognize = m_toolbar->addAction(
        words ? QIcon() : SymbolIcons::icon(QStringLiteral("text.viewfinder")), QStringLiteral("Recognise Text"));
    recognize->setToolTip(QStringLiteral("Recognise Text"));
    connect(recognize, &QAction::triggered, this, &EditorWindow::showTextInspector);
    // Depends on the note model made earlier in the constructor; without one the button is left
    // out and toggleNote() does nothing.
    if (m_noteBar) {
        QAction *note = m_toolbar->addAction(
            words ? QIcon() : SymbolIcons::icon(QStringLiteral("note.text")), QStringLiteral("Note"));
        note->setObjectName(QStringLiteral("editor.note"));
        note->setToolTip(QStringLiteral("Note"));
        connect(note, &QAction::triggered, this, &EditorWindow::toggleNote);
    }
    m_toolbar->addSeparator();
    QAction *saveAs = m_toolbar->addAction(QStringLiteral("Save As…"));
    saveAs->setToolTip(QStringLiteral("Save a copy where you choose (Ctrl+Shift+S)"));
    connect(saveAs, &QAction::triggered, this, &EditorWindow::saveDocumentAs);
    QAction *doneAction = m_toolbar->addAction(QStringLiteral("Done"));
    doneAction->setToolTip(QStringLiteral("Close the editor; your edits are already saved in the Library"));
    connect(doneAction, &QAction::triggered, this, &EditorWindow::done);
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    m_cropToolbar = new QToolBar(QStringLiteral("Crop"), this);
    m_cropToolbar->setObjectName(QStringLiteral("FramewrightEditorCrop"));
    ToolbarLooks::useToolbarLook(m_cropToolbar, ToolbarLook::iconOnly);
    // The editor's toolbar, which holds the subtitle line, is hidden while cropping: the hint has a
    // line of its own here.
    auto *cropLead = new QWidget(m_cropToolbar);
    cropLead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_cropToolbar->addWidget(cropLead);
    m_cropHint = new QLabel(cropHintText(), m_cropToolbar);
    m_cropHint->setObjectName(QStringLiteral("editor.cropHint"));
    m_cropHint->setTextFormat(Qt::PlainText);
    m_cropHint->setForegroundRole(QPalette::PlaceholderText);
    m_cropHint->setContentsMargins(8, 0, 8, 0);
    m_cropToolbar->addWidget(m_cropHint);
    auto *cropSpring = new QWidget(m_cropToolbar);
    cropSpring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_cropToolbar->addWidget(cropSpring);
    connect(m_cropToolbar->addAction(QStringLiteral("Cancel")), &QAction::triggered, this, &EditorWindow::cancelCrop);
    connect(m_cropToolbar->addAction(QStringLiteral("Crop")), &QAction::triggered, this, &EditorWindow::applyCrop);
    // As tall as the editor's toolbar, so that the picture does not jump when cropping starts.
    m_cropToolbar->setMinimumHeight(m_toolbar->sizeHint().height());
    // Both toolbars stay installed for the window's whole life. Entering and leaving the crop mode
    // merely hides one and shows the other.
    addToolBar(Qt::TopToolBarArea, m_cropToolbar);
    m_cropToolbar->hide();
}

// A first guess for use before the window has been laid out, when real heights are not yet known.
// showEvent() replaces it with a measured value.
int EditorWindow::estimatedChrome() const
{
    return menuBar()->sizeHint().height() + m_toolbar->sizeHint().height() + EditorWindowLayout::bottomBarHeight;
}

// Sizes the window for the picture plus the height taken by everything around it, then centres it.
// Without a value the estimate is used. The figure is kept so that showEvent() can tell whether a
// second fit is needed. With no screen there is no size limit and the window is not moved.
void EditorWindow::fitWindow(std::optional<int> chrome)
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const std::optional<QSizeF> visible
        = screen ? std::optional<QSizeF>(screen->availableGeometry().size()) : std::nullopt;
    m_fittedChrome = chrome.value_or(estimatedChrome());
    const QSize size
        = EditorWindowLayout::fittedContentSize(canvas()->imageSize(), double(m_fittedChrome), m_look, visible);
    // Resizing comes first because the centring uses the new rect(). On a free area of 1920 by
    // 1040 starting at 0,0, a window of 1000 by 800 moves to 959 - 499 = 460 and 519 - 399 = 120.
    resize(size);
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

// Corrects the constructor's fit at the first showing only; later showings keep whatever size the
// user has chosen.
void EditorWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_fittedToMeasuredChrome)
        return;
    m_fittedToMeasuredChrome = true;
    // Laid out now: everything above and below the page is chrome. The estimate misses the note
    // strip and the toolbar's real height, and a picture that would fit at its actual size then
    // opened a few percent smaller (a menu bar not yet polished answers a smaller size hint).
    if (QLayout *layout = this->layout())
        layout->activate();
    // A window 800 high with a page of 680 gives 120. If the estimate was 100, the window is
    // fitted again with 120; if both agree, it stays as it is.
    const int measured = height() - m_page->height();
    if (measured > 0 && measured != m_fittedChrome)
        fitWindow(measured);
}

// --- CaptureEditor

std::optional<QImage> EditorWindow::currentPixels() const
{
    // While a crop is being chosen there is no settled picture to hand out, so the caller gets
    // nothing.
    if (isCropping())
        return std::nullopt;
    // An open label is ended before rendering, since the picture is taken from the canvas as it
    // stands at that moment.
    canvas()->endLabel(true);
    return canvas()->renderedImage();
}

// A minimised window has to be restored first; raising and activating alone would not bring it
// back from that state.
void EditorWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// Returns false without calling onFinish when there is no picture or no hook. Otherwise the answer
// is the hook's own, and onFinish is handed over to it.
bool EditorWindow::searchScreenshot(std::function<void()> onFinish)
{
    // What the user sees is what is searched for: the edits included.
    const std::optional<QImage> rendered = canvas()->renderedImage();
    if (!rendered || !m_hooks.onSearch)
        return false;
    return m_hooks.onSearch(*rendered, this, std::move(onFinish));
}

// Can be called again with another controller or with null. The old controller's connections to
// this window are dropped first, or it would go on refreshing the button.
void EditorWindow::setSearch(ScreenshotSearchController *search)
{
    if (m_search)
        disconnect(m_search, nullptr, this, nullptr);
    m_search = search;
    if (m_search) {
        connect(m_search, &ScreenshotSearchController::searchingChanged, this, &EditorWindow::refreshSearchButton);
        connect(m_search, &ScreenshotSearchController::stateChanged, this, &EditorWindow::refreshSearchButton);
        connect(m_search, &ScreenshotSearchController::outcomeChanged, this, &EditorWindow::refreshSearchButton);
    }
    // The ring runs round the picture while this capture is searched, 3 points beyond the page.
    delete m_searchGlow.data();
    // The glow belongs to one controller and is therefore rebuilt with it. The id is copied into
    // the callback, so the glow does not reach back into the window for it.
    if (m_search && !m_hooks.searchID.isNull()) {
        m_searchGlow = new SearchGlow(
            m_page->canvas(), GlassShape::roundedRect(4), [id = m_hooks.searchID] { return std::optional(id); }, 2.5,
            *m_search);
    }
    refreshSearchButton();
}

// One button both starts and stops: if this capture is being searched, the click cancels,
// otherwise it begins a search with no finish callback.
void EditorWindow::toggleSearch()
{
    if (m_search && !m_hooks.searchID.isNull() && m_search->isSearching(m_hooks.searchID)) {
        m_search->cancel(m_hooks.searchID);
        return;
    }
    searchScreenshot({});
}

void EditorWindow::refreshSearchButton()
{
    // A search of another capture leaves this button as it was.
    if (!m_search || m_hooks.searchID.isNull()) {
        m_bottomBar->setSearchState(false, std::nullopt);
        return;
    }
    // Both the outcome and the running state are asked for by this capture's id, and no outcome
    // means no short text on the button.
    const std::optional<ScreenshotSearchController::Outcome> outcome = m_search->outcome(m_hooks.searchID);
    m_bottomBar->setSearchState(
        m_search->isSearching(m_hooks.searchID), outcome ? std::optional<QString>(outcome->shortText) : std::nullopt);
}

// --- State

QString EditorWindow::subtitle() const
{
    return m_subtitle->text();
}

// The crop view's existence is the crop mode; no separate flag is kept. The mode therefore ends
// inside the page's endCrop(), and whatever runs after that call sees the window as not cropping.
bool EditorWindow::isCropping() const
{
    return m_page->cropView() != nullptr;
}

// Asks whether the panel itself was hidden. isVisible() would also be false while the whole window
// is not on screen, although the panel is open.
bool EditorWindow::isInspectorShown() const
{
    return !m_inspector->isHidden();
}

// Reads the size from the canvas, so it follows a crop and its undo. The sides are rounded to
// whole numbers: 1279.6 by 720 reads as 1280 × 720.
QString EditorWindow::standardSubtitle() const
{
    const QSizeF size = canvas()->imageSize();
    return QStringLiteral("%1 \u00B7 %2 \u00D7 %3")
        .arg(RelativeDate::text(m_createdAt))
        .arg(std::lround(size.width()))
        .arg(std::lround(size.height()));
}

void EditorWindow::refreshSubtitle()
{
    m_subtitle->setText(standardSubtitle());
}

// Starting a running timer restarts it, so a second message within two seconds gets its full time
// too.
void EditorWindow::flash(const QString &message)
{
    m_subtitle->setText(message);
    m_flash->start();
}

// Collects the window's present state into a plain value and leaves the decision to the shared
// rules. The tag matters for commands with variants, such as the percentage for zoomToPreset.
EditorMenuValidation::Answer EditorWindow::validate(const QByteArray &method, int tag) const
{
    EditorMenuValidation::State state;
    state.cropping = isCropping();
    state.tool = canvas()->tool();
    state.redactionMode = canvas()->redactionMode();
    state.zoom = m_page->zoom();
    state.fitScale = m_page->fitScale();
    // A reading that found nothing leaves an empty text, which counts here as having none.
    state.hasRecognizedText = m_textModel->text() && !m_textModel->text()->isEmpty();
    state.canUndo = m_history->canUndo();
    state.canRedo = m_history->canRedo();
    return EditorMenuValidation::validate(method, state, tag);
}

bool EditorWindow::validateCommand(const QString &method) const
{
    return validate(method.toLatin1()).enabled;
}

// --- Editing and saving

void EditorWindow::editsDidChange()
{
    // The flag stays set until saveEdits() has a rendered picture, whether that call comes from
    // the timer, from closing or from quitting.
    m_hasUnsavedEdits = true;
    m_autosave->start();
}

// Renders the canvas and passes it to the save hook if anything has changed since the last save.
// The argument goes on to the hook: true when quitting or when pending edits are requested, false
// for the timer and for closing.
void EditorWindow::saveEdits(bool now)
{
    // A direct call also drops the waiting timeout, so the same edits are not saved a second time
    // by the timer.
    m_autosave->stop();
    if (!m_hasUnsavedEdits || !m_hooks.onSave)
        return;
    const std::optional<QImage> rendered = canvas()->renderedImage();
    if (!rendered)
        return;
    // Cleared only after rendering worked, so a failed attempt leaves the edits marked for the
    // next one. Both flags change before the hook runs, so a call back into this method from there
    // finds nothing to save. The second flag stays set and tells discardEditsAndClose() that there
    // is a save to replace.
    m_hasUnsavedEdits = false;
    m_didSaveEdits = true;
    m_hooks.onSave(EditorEdits { *rendered, now });
}

void EditorWindow::imageDidChange()
{
    // The new size has to show at once, so a message still on display gives way and its timer is
    // stopped.
    if (!isCropping()) {
        m_flash->stop();
        refreshSubtitle();
    }
    // A search of the old pixels no longer answers for what the window shows.
    if (m_item && m_search && !m_hooks.searchID.isNull())
        m_search->cancel(m_hooks.searchID);
    // Marks a reading already under way as outdated. If one is running, the recognizeText() call
    // below returns at once, and that reading starts the fresh one when it finishes and sees the
    // changed number.
    ++m_ocrRevision;
    m_textModel->setText(std::nullopt);
    if (isInspectorShown())
        recognizeText();
}

// The way in for the tool buttons and for the redaction modes. Does nothing while cropping;
// otherwise it sets the tool, ends an open label and gives the keyboard focus back to the canvas.
void EditorWindow::select(EditorTool tool)
{
    if (isCropping())
        return;
    canvas()->setTool(tool);
    canvas()->endLabel(true);
    updateToolActions();
    canvas()->setFocus();
}

// The canvas decides which tool is active and the buttons follow it. Running on toolChanged as
// well keeps them right when the tool changes by another route than a click.
void EditorWindow::updateToolActions()
{
    for (QAction *action : m_tools->actions())
        action->setChecked(action->data().toInt() == int(canvas()->tool()));
}

// An unknown number is ignored. A valid mode is set on the canvas and stored in the preferences,
// and the redaction tool is selected, so choosing a mode makes it ready to use.
void EditorWindow::selectRedactionMode(int tag)
{
    const std::optional<EditorRedactionMode> mode = EditorRedactionModes::fromRawValue(tag);
    if (!mode)
        return;
    canvas()->setRedactionMode(*mode);
    EditorRedactionChoice::save(&m_preferences, *mode);
    select(EditorTool::redact);
}

// An open label is ended first, so the step back is taken once the canvas is no longer in the
// middle of typing.
void EditorWindow::undo()
{
    if (!isCropping()) {
        canvas()->endLabel(true);
        m_history->undo();
    }
}

void EditorWindow::redo()
{
    if (!isCropping())
        m_history->redo();
}

// --- Closing

void EditorWindow::closeEvent(QCloseEvent *event)
{
    // willClose() has already run, so a further close request passes without saving or reporting
    // again.
    if (m_closed) {
        event->accept();
        return;
    }
    // The comparison is with the original picture and not with the last save, so edits already
    // autosaved still lead to the question. Ignoring the event keeps the window open; the answer
    // closes it later through closeDecided(), which skips this block.
    if (!m_closeIsDecided) {
        canvas()->endLabel(true);
        if (canvas()->differsFromOriginal() && m_hooks.onSave) {
            event->ignore();
            askToSave();
            return;
        }
    }
    event->accept();
    willClose();
}

// Asks without blocking: open() returns at once and the answer arrives through the signal. A
// second close request while the question is open only raises it.
void EditorWindow::askToSave()
{
    if (m_prompt) {
        m_prompt->raise();
        return;
    }
    auto *prompt = new QMessageBox(this);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowModality(Qt::WindowModal);
    prompt->setIcon(QMessageBox::Warning);
    prompt->setText(QStringLiteral("Do you want to save the changes you made to this %1?")
                        .arg(EditorWindowLayout::kindNoun(m_item)));
    prompt->setInformativeText(QStringLiteral("Your changes will be lost if you don't save them."));
    QPushButton *save = prompt->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *discard = prompt->addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    discard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QPushButton *cancel = prompt->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    prompt->setDefaultButton(save);
    prompt->setEscapeButton(cancel);
    QPointer<EditorWindow> self(this);
    // Both answers wait for the next turn of the event loop, so the window does not close while
    // its own dialog is still handling the click. Save needs no saving here, since willClose()
    // does that. Cancel matches neither branch and leaves the window open.
    connect(prompt, &QMessageBox::buttonClicked, this, [self, save, discard](QAbstractButton *button) {
        if (!self)
            return;
        if (button == save) {
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->closeDecided();
            });
        } else if (button == discard) {
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->discardEditsAndClose();
            });
        }
    });
    m_prompt = prompt;
    prompt->open();
}

// Clearing the flag keeps willClose() from saving the unwanted edits. If an earlier save did go
// out, the original picture and the item's stored text are sent to replace it; if none did, there
// is nothing to put back.
void EditorWindow::discardEditsAndClose()
{
    m_autosave->stop();
    m_hasUnsavedEdits = false;
    // The original supersedes every autosave, also one still being written.
    if (m_didSaveEdits && m_hooks.onSave)
        m_hooks.onSave(EditorOriginal { canvas()->original(), m_item ? m_item->ocrText : std::nullopt });
    closeDecided();
}

// Closes without a question; edits not yet saved are written by willClose() on the way.
void EditorWindow::done()
{
    closeDecided();
}

void EditorWindow::closeDecided()
{
    // Set before close(), which delivers the close event right away and would otherwise bring up
    // the question.
    m_closeIsDecided = true;
    close();
}

// A filter on the application object sees the events of every object in the program, hence the
// check of the receiver. The event is passed on, so quitting continues normally.
bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The program is quitting: the edits are written at once and closing asks nothing.
    if (watched == qApp && event->type() == QEvent::Quit && !m_closed) {
        appWillTerminate();
        m_closeIsDecided = true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The one place where closing is completed. The closed flag comes first so that a repeated close
// ends early in closeEvent(). The label is ended before the save so that the save includes it. The
// quit handlers are removed before the signal and the hook, which run last, when saving is done.
void EditorWindow::willClose()
{
    m_closed = true;
    canvas()->endLabel(true);
    saveEdits(false);
    if (m_noteBar)
        m_noteBar->close();
    m_flash->stop();
    disconnect(qApp, &QCoreApplication::aboutToQuit, this, &EditorWindow::appWillTerminate);
    qApp->removeEventFilter(this);
    Q_EMIT closed();
    if (m_hooks.onClose)
        m_hooks.onClose(this);
}

// Saves at once and leaves the window open, unlike the closing path.
void EditorWindow::savePendingEdits()
{
    canvas()->endLabel(true);
    saveEdits(true);
}

// One quit can bring this call twice, from the event filter and from aboutToQuit. Once the first
// call has saved, the second finds no unsaved edits and saves nothing.
void EditorWindow::appWillTerminate()
{
    canvas()->endLabel(true);
    saveEdits(true);
    if (m_noteBar)
        m_noteBar->close();
}

void EditorWindow::toggleNote()
{
    if (m_noteBar)
        m_noteBar->toggle();
}

// --- Clipboard, Save As, drag-out

void EditorWindow::copy()
{
    // The copy is the rendered picture, marks included. Without one, the clipboard keeps its
    // contents and no message appears.
    const std::optional<QImage> rendered = canvas()->renderedImage();
    if (!rendered)
        return;
    QGuiApplication::clipboard()->setImage(*rendered);
    flash(QStringLiteral("Copied to clipboard"));
}

void EditorWindow::copyRecognizedText()
{
    // An empty reading is not copied, so it cannot wipe what the clipboard holds.
    const std::optional<QString> &text = m_textModel->text();
    if (!text || text->isEmpty())
        return;
    QGuiApplication::clipboard()->setText(*text);
    flash(QStringLiteral("Text copied"));
}

// Three sources in order: the hook, the item's own file name, then a name made from the creation
// time in the system's time zone. The hook is also told whether the picture was edited, counting
// edits already saved as well as those still waiting.
QString EditorWindow::resolvedExportName(const QString &extension) const
{
    if (m_hooks.exportName)
        return m_hooks.exportName(extension, m_hasUnsavedEdits || m_didSaveEdits);
    if (m_item && m_item->captureFileName)
        return m_item->captureFileName->fileName(extension);
    return CaptureFileName::dated(m_createdAt, std::nullopt, QTimeZone::systemTimeZone()).fileName(extension);
}

void EditorWindow::saveDocumentAs()
{
    if (isCropping())
        return;
    // The picture and its scale are taken before the panel opens, so edits made while the panel is
    // open do not change what is saved.
    const std::optional<QImage> rendered = canvas()->renderedImage();
    if (!rendered)
        return;
    const double pixelScale = canvas()->pixelScale();
    // The export folder, which exists: a file panel opened on a missing folder starts wherever the
    // program was started from.
    const QString folder = ExportFolder::path(m_preferences.completeView());
    // The extension is asked for only to be removed again, as the format can still change in the
    // panel. Just the last suffix is cut: "Shot 10.30.png" becomes "Shot 10.30".
    const QString baseName = QFileInfo(resolvedExportName(QStringLiteral("png"))).completeBaseName();
    const SaveAsFormat format = SaveAsFormats::fromImageFormat(ScreenshotSettings(m_preferences.completeView()).format);
    auto *panel = new ImageSavePanel(folder, baseName, format, this);
    QPointer<EditorWindow> self(this);
    const QImage image = *rendered;
    panel->beginSheet(this, [self, image, pixelScale](const QString &path, SaveAsFormat chosen) {
        if (!self)
            return;
        // A large picture takes a while to encode and write: the window stays live meanwhile.
        const QFuture<bool> writing = QtConcurrent::run([image, chosen, pixelScale, path] {
            // QSaveFile writes to a temporary file and replaces the target only in commit(). If
            // encoding, opening or writing fails, the chain stops before that and an existing file
            // keeps its old contents.
            const std::optional<QByteArray> data = ImageEncoder::saveAsData(image, chosen, pixelScale);
            QSaveFile file(path);
            return data && file.open(QIODevice::WriteOnly) && file.write(*data) == data->size() && file.commit();
        });
        // Names the folder and not the file: for /srv/pictures/a.png the absolute path is
        // /srv/pictures, whose last part is "pictures".
        whenReady(writing, self.data(), [self, path](bool written) {
            if (written)
                self->flash(QStringLiteral("Saved to ") + QFileInfo(QFileInfo(path).absolutePath()).fileName());
            else
                self->flash(QStringLiteral("Couldn't save the image"));
        });
    });
}

// Makes a real file for a drag in the user's screenshot format and reports it through done. An
// empty answer means that rendering, encoding or writing failed.
void EditorWindow::prepareDragFile(std::function<void(std::optional<EditorDragFile>)> done)
{
    const ImageFormat format = ScreenshotSettings(m_preferences.completeView()).format;
    const std::optional<QImage> rendered = canvas()->renderedImage();
    if (!rendered) {
        done(std::nullopt);
        return;
    }
    // The format and the name are settled here, on the window's own thread, because they read the
    // preferences and members. The worker gets copies and does not touch the window.
    const QString name = resolvedExportName(ImageFormats::fileExtension(format));
    whenReady(QtConcurrent::run([image = *rendered, format, name]() -> std::optional<EditorDragFile> {
        const QString folder = EditorDragFolder::path();
        EditorDragFolder::sweep(folder, QDateTime::currentDateTime());
        const std::optional<QByteArray> data = ImageEncoder::data(image, format, ImageEncoder::saveAsQuality);
        const std::optional<QString> path = data ? EditorDragFolder::write(folder, name, *data) : std::nullopt;
        if (!path)
            return std::nullopt;
        return EditorDragFile { *path, image };
    }),
        this, std::move(done));
}

// --- Text recognition

void EditorWindow::showTextInspector()
{
    if (!isInspectorShown()) {
        m_inspector->show();
        // At a splitter width of 1000 this asks for 700 and 300. At 600 the left side would get
        // 300 and is raised to 360, the column's minimum; the splitter then adjusts the sizes to
        // the room it has.
        m_split->setSizes({ std::max(360, m_split->width() - 300), 300 });
    }
    if (!m_textModel->text())
        recognizeText();
}

// Hiding keeps the text, so opening the panel again does not start a new reading unless the
// picture has changed meanwhile.
void EditorWindow::toggleInspector()
{
    if (isInspectorShown())
        m_inspector->hide();
    else
        showTextInspector();
}

// Allows one reading at a time. A request during a running one is dropped, which is enough because
// finish starts again by itself if the picture has changed.
void EditorWindow::recognizeText()
{
    if (m_textModel->isRecognizing() || !m_hooks.onOCR)
        return;
    const std::optional<QImage> rendered = canvas()->renderedImage();
    if (!rendered)
        return;
    m_textModel->setRecognizing(true);
    // Remembers which picture is being read. If this is 4 and a crop raises the member to 5
    // meanwhile, the finished text describes the old picture and is thrown away.
    const int revision = m_ocrRevision;
    // The library item is handed over only while the canvas matches its original; after an edit
    // the hook gets the pixels alone.
    const std::optional<LibraryItem> untouched = canvas()->differsFromOriginal() ? std::nullopt : m_item;
    QPointer<EditorWindow> self(this);
    const auto finish = [self, revision](const QString &text) {
        if (!self)
            return;
        // Has to come before the revision check: with the flag still set, the repeated
        // recognizeText() would return at once and the inspector would stay without text.
        self->m_textModel->setRecognizing(false);
        if (self->m_ocrRevision != revision) {
            // Read the current picture instead, once the finished reading has unwound.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->recognizeText();
            });
            return;
        }
        self->m_textModel->setText(text);
    };
    // A reading that fails counts as no text.
    whenReady(m_hooks.onOCR(*rendered, untouched), this, [finish](const QString &text) { finish(text); });
}

// --- Crop

void EditorWindow::cropImage()
{
    if (isCropping())
        return;
    // The page may refuse to start, and then nothing in the window has been changed yet. From here
    // on isCropping() is true.
    EditorCropView *crop = m_page->beginCrop();
    if (!crop)
        return;
    connect(crop, &EditorCropView::applyRequested, this, &EditorWindow::applyCrop);
    connect(crop, &EditorCropView::cancelRequested, this, &EditorWindow::cancelCrop);
    m_flash->stop();
    m_bottomBar->setActive(false);
    m_toolbar->hide();
    m_cropToolbar->show();
    setWindowTitle(QStringLiteral("Crop"));
    m_subtitle->setText(cropHintText());
    crop->setFocus();
}

void EditorWindow::applyCrop()
{
    EditorCropView *crop = m_page->cropView();
    if (!crop)
        return;
    // The rectangle is read while the crop view is still there. The mode ends before the canvas is
    // cropped, so imageDidChange() no longer sees a crop in progress and shows the new size.
    const QRectF rect = crop->cropRect();
    endCrop();
    canvas()->crop(rect);
}

void EditorWindow::cancelCrop()
{
    if (isCropping())
        endCrop();
}

// The shared way out for applying and cancelling. The page leaves the mode first; after that the
// bars, title, subtitle and focus return to what they were for editing. The picture itself is not
// changed here.
void EditorWindow::endCrop()
{
    m_page->endCrop();
    m_bottomBar->setActive(true);
    m_cropToolbar->hide();
    m_toolbar->show();
    setWindowTitle(m_kindTitle);
    refreshSubtitle();
    canvas()->setFocus();
}

// --- Zoom

QMenu *EditorWindow::zoomMenu(QWidget *parent)
{
    // Built anew for each request, so the check marks and enabled states come from the window's
    // state at that moment and need no later updating.
    auto *menu = new QMenu(QStringLiteral("Zoom"), parent);
    QPointer<EditorWindow> self(this);
    // Takes the command as a pointer to a member function. The menu is the connection's context,
    // so the connection ends with the menu, and the weak pointer covers a menu that outlives the
    // window.
    const auto add = [menu, self](const QString &title, const QKeySequence &keys, void (EditorWindow::*command)()) {
        QAction *action = menu->addAction(title);
        action->setShortcut(keys);
        QObject::connect(action, &QAction::triggered, menu, [self, command] {
            if (self)
                (self.data()->*command)();
        });
        return action;
    };
    add(QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Plus), &EditorWindow::zoomIn)
        ->setEnabled(validate("zoomIn").enabled);
    add(QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), &EditorWindow::zoomOut)
        ->setEnabled(validate("zoomOut").enabled);
    menu->addSeparator();
    QAction *fit = add(QStringLiteral("Zoom to Fit"), QKeySequence(Qt::CTRL | Qt::Key_9), &EditorWindow::zoomToFit);
    fit->setCheckable(true);
    // The answer is used without a test, so the validation must supply a checked value for this
    // command and for the two zoom commands in the loop below.
    fit->setChecked(*validate("zoomToFit").checked);
    menu->addSeparator();
    for (double preset : EditorZoom::presets()) {
        // Rounded before the conversion because the product can fall just short: 0.29 * 100 gives
        // 28.999…, which a plain cast would turn into 28.
        const int percent = int(std::round(preset * 100));
        QAction *action = menu->addAction(EditorZoom::percent(preset));
        action->setCheckable(true);
        // The 100 percent entry takes its check mark from zoomToActualSize and carries the
        // shortcut, but a click goes through zoomToPreset(100), which sets the same scale of 1.0.
        if (percent == 100) {
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
            action->setChecked(*validate("zoomToActualSize").checked);
        } else {
            action->setChecked(*validate("zoomToPreset", percent).checked);
        }
        connect(action, &QAction::triggered, menu, [self, percent] {
            if (self)
                self->zoomToPreset(percent);
        });
    }
    return menu;
}

// Steps from the scale now in effect and not from the stored zoom, which has no value while the
// page is fitted to the window.
void EditorWindow::zoomIn()
{
    m_page->setZoom(EditorZoom::zoomedIn(m_page->effectiveScale()));
}

void EditorWindow::zoomOut()
{
    m_page->setZoom(EditorZoom::zoomedOut(m_page->effectiveScale(), m_page->fitScale()));
}

void EditorWindow::zoomToActualSize()
{
    m_page->setZoom(1.0);
}

// No value stands for fitting, in contrast to the fixed scales set by the other zoom commands.
void EditorWindow::zoomToFit()
{
    m_page->setZoom(std::nullopt);
}

// Turns a percentage into a scale, so 150 becomes 1.5. Zero and negative values are ignored, since
// they give no usable scale.
void EditorWindow::zoomToPreset(int percent)
{
    if (percent > 0)
        m_page->setZoom(percent / 100.0);
}
