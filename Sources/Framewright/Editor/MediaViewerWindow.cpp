/*
 * Shows one movie or GIF in a window with a toolbar, a subtitle and, given note services, a note
 * strip. The constructor builds everything around an empty stage and leaves the window hidden;
 * present() later checks the file, puts the player on the stage, sizes the window and shows it.
 * The subtitle label serves both the file's facts and passing messages, and a single-shot timer
 * decides which of the two it holds. Closing stops playback and emits closed(), leaving the
 * deletion to the owner.
 */
#include "Framewright/Editor/MediaViewerWindow.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Design/ToolbarLookSetting.h"
#include "Framewright/Editor/MediaStageView.h"
#include "Framewright/Editor/MediaViewerLayout.h"
#include "Framewright/Media/MoviePlayerView.h"
#include "Framewright/Notes/CaptureNoteBar.h"
#include "Framewright/Notes/CaptureNoteBarModel.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Media/ImageDecodeBound.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int flashMilliseconds = 2000;

} // namespace

MediaViewerWindow::MediaViewerWindow(const LibraryItem &item, Library library, PreferencesStore &preferences,
    QWidget *parent, const std::optional<NoteServices> &notes)
    : QMainWindow(parent)
    , m_item(item)
    , m_exporting(library)
    , m_copying(library)
    , m_presenting(library)
    , m_lookSetting(new ToolbarLookSetting(preferences, this))
    , m_look(m_lookSetting->look())
{
    setObjectName(QStringLiteral("MediaViewerWindow"));
    // The owner deletes the window after closed(); if Qt deleted it on close as well, two parties
    // would own it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(item.kind == LibraryMediaKind::gif ? QStringLiteral("GIF") : QStringLiteral("Recording"));
    // No menu bar carries Close here: the window takes the desktop's key itself.
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    setMinimumSize(MediaViewerLayout::minimumContent);
    LibraryRecords &records = library;
    // The item handed in may be older than the library's record, so the path comes from the
    // current record, and from the item itself when there is none.
    m_path = records.filePath(records.current(item).value_or(item));

    m_stage = new MediaStageView(this);
    if (notes && notes->dictation && notes->writing) {
        // The library is set on a copy, so the caller's services stay as they were for other
        // viewers.
        NoteServices services = *notes;
        services.setLibrary(library);
        m_noteBar = new CaptureNoteBarModel(item, services, this);
        auto *column = new QWidget(this);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The stretch factor gives the stage the spare height.
        layout->addWidget(m_stage, 1);
        layout->addWidget(new CaptureNoteBar(*m_noteBar, column));
        setCentralWidget(column);
    } else {
        setCentralWidget(m_stage);
    }
    // The timer and the note model must exist before buildToolbar(): it refreshes the subtitle,
    // which asks the timer whether a message is showing, and it adds the Note button only when
    // there is a note model.
    m_flash = new QTimer(this);
    m_flash->setSingleShot(true);
    m_flash->setInterval(flashMilliseconds);
    connect(m_flash, &QTimer::timeout, this, &MediaViewerWindow::refreshSubtitle);
    buildToolbar();
    connect(m_lookSetting, &ToolbarLookSetting::FramewrightToolbarLookDidChange, this, [this] {
        m_look = m_lookSetting->look();
        // The label is a child of the toolbar and dies with it, so its text is carried over.
        // Without this a message on display would vanish, because refreshSubtitle() writes nothing
        // while the timer runs and the new label would stay empty.
        const QString shown = m_subtitle->text();
        delete m_toolbar;
        buildToolbar();
        m_subtitle->setText(shown);
    });
}

MediaViewerWindow::~MediaViewerWindow() = default;

void MediaViewerWindow::toggleNote()
{
    if (m_noteBar)
        m_noteBar->toggle();
}

void MediaViewerWindow::buildToolbar()
{
    // In the text-only look the actions get an empty icon instead of a symbol.
    const bool words = m_look == ToolbarLook::textOnly;
    m_toolbar = new QToolBar(QStringLiteral("Viewer"), this);
    m_toolbar->setObjectName(QStringLiteral("FramewrightPlayer.") + ToolbarLooks::rawValue(m_look));
    m_toolbar->setMovable(false);
    ToolbarLooks::useToolbarLook(m_toolbar, m_look);
    const auto add = [this, words](const QString &symbol, const QString &label, const QString &tip, auto slot) {
        QAction *action = m_toolbar->addAction(words ? QIcon() : SymbolIcons::icon(symbol), label);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_subtitle = new QLabel(m_toolbar);
    // Messages can contain a folder's name; as plain text, characters such as < in it are not read
    // as markup.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle->setContentsMargins(8, 0, 8, 0);
    m_toolbar->addWidget(m_subtitle);
    // The expanding empty widget takes the spare width and pushes the buttons to the far end.
    auto *spring = new QWidget(m_toolbar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spring);
    if (m_noteBar)
        add(QStringLiteral("note.text"), QStringLiteral("Note"), QStringLiteral("Note"), &MediaViewerWindow::toggleNote)
            ->setObjectName(QStringLiteral("viewer.note"));
    add(QStringLiteral("folder"), QStringLiteral("Show in Folder"), QStringLiteral("Show in Folder"),
        &MediaViewerWindow::showInFolder);
    add(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), QStringLiteral("Copy"), &MediaViewerWindow::copy);
    m_toolbar->addSeparator();
    add(QStringLiteral("square.and.arrow.down"), QStringLiteral("Save"),
        QStringLiteral("Save a copy to the export folder"), &MediaViewerWindow::save);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    refreshSubtitle();
}

// The checks run before anything is put on the stage or shown, so a refusal leaves the window
// hidden. Of the refusals here, the GIF reader's is the one given m_problem to fill in; after the
// others it stays empty.
bool MediaViewerWindow::present(const LibraryMediaInfo &info, bool autoplay)
{
    m_info = info;
    if (!info.pixelSize)
        return false;
    // The player and the GIF reader open the file by its path: only a regular file is given to them,
    // never a pipe they would wait on or a device they would read without end.
    if (RegularFile::refusal(m_path, RegularFile::mediaLimit))
        return false;
    QWidget *media = nullptr;
    if (m_item.kind == LibraryMediaKind::movie) {
        m_movie = new MoviePlayerView(m_path);
        connect(m_movie, &MoviePlayerView::failed, this, &MediaViewerWindow::flash);
        media = m_movie;
    } else if (m_item.kind == LibraryMediaKind::gif) {
        // A GIF from anywhere asks what its header likes of the memory: only what the bound admits plays.
        QMovie *gif = ImageDecodeBound::movie(m_path, this, &m_problem);
        if (!gif)
            return false;
        m_gif = gif;
        // A GIF plays for ever, whatever loop count its file names.
        connect(m_gif, &QMovie::finished, m_gif, &QMovie::start);
        auto *view = new QLabel;
        view->setAccessibleName(QStringLiteral("GIF"));
        view->setAlignment(Qt::AlignCenter);
        // The label stretches the picture to its own size in both directions, so the proportions
        // depend on the size the label is given.
        view->setScaledContents(true);
        view->setMovie(m_gif);
        media = view;
    } else {
        return false;
    }
    // The same pixels can give different sizes: at a scale of 2, a 2560 × 1440 movie measures 1280
    // × 720 points, while a GIF keeps 2560 × 1440.
    const qreal scale = screen() ? screen()->devicePixelRatio() : 1.0;
    const QSizeF size = MediaViewerLayout::mediaSize(m_item.kind, info.pixelSize, scale);
    m_stage->setMedia(media, size);
    // The window is sized and placed while still hidden, so it does not open at one size and then
    // jump to another.
    fitWindow(size);
    refreshSubtitle();
    show();
    raise();
    activateWindow();
    // A GIF starts whatever autoplay says; the flag matters to movies alone.
    if (m_gif)
        m_gif->start();
    if (m_movie) {
        // With the focus on the player, key presses go to it and not to a toolbar button.
        m_movie->setFocus();
        if (autoplay)
            m_movie->play();
    }
    return true;
}

void MediaViewerWindow::bringForward(bool autoplay)
{
    // show() alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    if (autoplay && m_movie)
        m_movie->play();
}

void MediaViewerWindow::fitWindow(const QSizeF &media)
{
    // The viewer carries no menu bar; asking menuBar() would make an empty one.
    const int chrome = (menuWidget() ? menuWidget()->sizeHint().height() : 0) + m_toolbar->sizeHint().height();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const std::optional<QSize> available
        = screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt;
    resize(MediaViewerLayout::contentSize(media, chrome, available));
    // Subtracting the window's own centre gives its top-left corner: a 1280 × 800 window in an
    // available area of 1920 × 1040 at the origin goes to (959 - 639, 519 - 399) = (320, 120).
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

QString MediaViewerWindow::subtitle() const
{
    return m_subtitle->text();
}

void MediaViewerWindow::refreshSubtitle()
{
    // A message keeps its place until the timer ends, even if the window is resized meanwhile; the
    // timeout then calls this method again, and by that time the timer is inactive.
    if (m_flash->isActive())
        return;
    // The comparison is strict: at a width of 820 the date is left out, at 821 it appears.
    m_subtitle->setText(MediaViewerLayout::subtitle(m_item.createdAt, width() > MediaViewerLayout::widthForDate,
        m_info.duration, m_info.pixelSize, m_item.kind == LibraryMediaKind::gif));
}

void MediaViewerWindow::flash(const QString &message)
{
    m_subtitle->setText(message);
    // Starting a running timer restarts it, so a second message gets its full time: one flashed
    // 1.5 seconds after the first stays until 3.5 seconds.
    m_flash->start();
}

void MediaViewerWindow::copy()
{
    m_copying.copy(m_item);
    flash(QStringLiteral("Copied to clipboard"));
}

void MediaViewerWindow::save()
{
    // The copy runs on the library's writer; its notice says where it went.
    m_exporting.exportFileInBackground(m_item, true, [](const std::optional<QString> &) {});
}

void MediaViewerWindow::showInFolder()
{
    m_presenting.showInFolder({ m_item });
}

void MediaViewerWindow::saveDocumentAs()
{
    // The library copies beside the target and renames over it, so a failed copy leaves the old file,
    // and choosing the stored file itself changes nothing.
    QPointer<MediaViewerWindow> self(this);
    // The answer may come after the window is gone, hence the guarded pointer. Without a saved
    // path no message appears. The message names just the folder: a file saved as
    // /home/me/Pictures/clip.mp4 gives "Saved to Pictures".
    m_exporting.askToSave(m_item, [self](const std::optional<QString> &saved) {
        if (self && saved)
            self->flash(QStringLiteral("Saved to ") + QFileInfo(QFileInfo(*saved).absolutePath()).fileName());
    });
}

bool MediaViewerWindow::validateCommand(const QString &method) const
{
    // These strings must match the names of the invokable methods. save and toggleNote are not
    // offered here, although the toolbar has them.
    static const QStringList offered { QStringLiteral("copy"), QStringLiteral("saveDocumentAs"),
        QStringLiteral("showInFolder") };
    return offered.contains(method);
}

void MediaViewerWindow::closeEvent(QCloseEvent *event)
{
    // The window lives on hidden until its owner deletes it, so the timer and playback are stopped
    // here and not left to the destructor.
    m_flash->stop();
    if (m_noteBar)
        m_noteBar->close();
    if (m_movie)
        m_movie->release();
    if (m_gif)
        m_gif->stop();
    QMainWindow::closeEvent(event);
    // Emitted last and only for an accepted close, since the owner answers by dropping the viewer
    // and scheduling its deletion.
    if (event->isAccepted())
        emit closed();
}

void MediaViewerWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A new width can cross the limit at which the date appears.
    refreshSubtitle();
}
