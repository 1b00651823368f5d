/*
 * Fills a scrolling pane from the model's selected items: a placeholder for none, the detail of
 * one, or a summary of several. Model signals reach rebuild() through rebuildSoon(); it compares
 * the items with those of the last build and, if they differ, gives a fresh column layout to one
 * of the build functions. Media info, thumbnails and total file size come through futures whose
 * watchers report back on the GUI thread; info and total size are stored and force another build
 * that shows them. The note section is the one widget carried over, so the content is then emptied
 * round it instead of being replaced.
 */
#include "Framewright/Library/Window/LibraryInspector.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Design/ThemedRole.h"
#include "Framewright/Library/LibraryLivePreview.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/Window/LibraryGridLayout.h"
#include "Framewright/Library/Window/LibraryInspectorFacts.h"
#include "Framewright/Library/Window/LibraryNoteSection.h"
#include "Framewright/Library/Window/LibraryViewTexts.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "FramewrightCore/Concurrency/LaterTurn.h"
#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QtConcurrent>

namespace {

// The font starts from the label's own, passed through Theme::tabular; size and weight are set
// afterwards so that they hold whatever that returns. The parent owns the label, and the caller
// puts it in a layout.
QLabel *label(const QString &text, qreal points, QFont::Weight weight, QWidget *parent, bool secondary = false)
{
    auto *result = new QLabel(text, parent);
    QFont font = Theme::tabular(result->font());
    font.setPointSizeF(points);
    font.setWeight(weight);
    result->setFont(font);
    if (secondary)
        ThemedRole::keep(result, QPalette::WindowText, Theme::ink2());
    return result;
}

// A flat push button rather than a label, so that it emits clicked like the other actions. The
// caller connects it and places it.
QPushButton *link(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPointSizeF(8.5);
    button->setFont(font);
    return button;
}

// A picture (or a fan of them) fitted into a rounded box on the raised colour.
class PictureBox : public QWidget
{
public:
    PictureBox(QList<QImage> pictures, bool stacked, QWidget *parent)
        : QWidget(parent), m_pictures(std::move(pictures)), m_stacked(stacked)
    {
        // The height is fixed and the width is left to the layout. Less the insets of 12 pixels
        // above and below, a single picture has 126 pixels of height to fit into.
        setFixedHeight(150);
    }
    // The size of the box does not depend on its pictures, so a late thumbnail needs a repaint but
    // no new layout.
    void setPictures(QList<QImage> pictures)
    {
        m_pictures = std::move(pictures);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // A movie or GIF plays over the still, inside the same insets.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(rect().adjusted(12, 12, -12, -12));
    }
    // Paints the rounded background, then the one picture or the fan. In the single form a null
    // picture leaves the background bare, as while its thumbnail loads; in the fan drawFitted
    // paints a grey tile instead.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::raised().resolve(palette()));
        painter.drawRoundedRect(rect(), 10, 10);
        if (!m_stacked) {
            if (!m_pictures.isEmpty() && !m_pictures.first().isNull())
                drawFitted(painter, m_pictures.first(), QRectF(rect().adjusted(12, 12, -12, -12)));
            return;
        }
        const QList<LibraryInspectorFacts::FanPosition> &fan = LibraryInspectorFacts::fan();
        // Drawn from the last to the first, so the first picture ends on top. The smaller of the
        // two sizes bounds the loop: two pictures use the first two places, and pictures beyond
        // the table are not drawn.
        for (int i = int(std::min(m_pictures.size(), fan.size())) - 1; i >= 0; --i) {
            const LibraryInspectorFacts::FanPosition &place = fan.at(i);
            painter.save();
            // Moving the origin to the picture's centre first makes the turn go round that centre,
            // and lets the frame be given symmetrically about zero. QPainter turns clockwise for
            // positive angles, so the table's angle is negated.
            painter.translate(QPointF(rect().center()) + QPointF(place.dx, place.dy));
            painter.rotate(-place.rotation);
            const QRectF frame(-place.width / 2.0, -place.height / 2.0, place.width, place.height);
            drawFitted(painter, m_pictures.at(i), frame);
            painter.restore();
        }
    }

private:
    // Scales the image to the largest size that fits the box with its proportions kept, and
    // centres it. A 400 by 200 image in a 140 by 100 box becomes 140 by 70, with 15 pixels free
    // above and below. Images smaller than the box are enlarged in the same way.
    static void drawFitted(QPainter &painter, const QImage &image, const QRectF &box)
    {
        if (image.isNull()) {
            painter.fillRect(box, QColor(128, 128, 128, 20));
            return;
        }
        QSizeF size = image.size();
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(
            box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
        // A faint shadow, 4 pixels lower than the picture. It has to be painted first so that the
        // picture covers all but its lower edge.
        painter.fillRect(target.translated(0, 4), QColor(0, 0, 0, 25));
        painter.drawImage(target, image);
    }

    QList<QImage> m_pictures;
    bool m_stacked = false;
};

// The labels are made children of the pane's content, not of the layout, which owns no widgets.
// Column 1 takes the spare width, so long values wrap there while the captions keep their natural
// width.
void addRows(QVBoxLayout *column, const QList<LibraryInspectorFacts::Row> &rows, QWidget *parent)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(label(rows.at(i).label, 8.5, QFont::Normal, parent, true), i, 0, Qt::AlignTop);
        QLabel *value = label(rows.at(i).value, 8.5, QFont::Normal, parent);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, i, 1);
    }
    column->addLayout(grid);
}

// Whether two lists show the same captures, telling nothing of their notes apart.
bool sameButNotes(const QList<LibraryItem> &a, const QList<LibraryItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        LibraryItem left = a.at(i);
        // The copy takes over the other side's note before the comparison, so a difference in the
        // note alone still counts as the same, while a difference in anything else that the item's
        // equality looks at does not.
        left.note = b.at(i).note;
        if (!(left == b.at(i)))
            return false;
    }
    return true;
}

} // namespace

LibraryInspector::LibraryInspector(LibraryModel &model, Thumbnails &thumbnails, QWidget *parent)
    : QScrollArea(parent), m_model(model), m_thumbnails(&thumbnails)
{
    setObjectName(QStringLiteral("libraryInspector"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThemedRole::keep(this, QPalette::Window, Theme::sidebar());
    setBackgroundRole(QPalette::Window);
    // All four go through the delayed rebuild. A button of the pane may change the model in its
    // own click, and building at once would delete that button while its signal is still being
    // delivered.
    for (auto signal : { &LibraryModel::selectionChanged, &LibraryModel::contentChanged,
             &LibraryModel::recognizingChanged, &LibraryModel::noteRequestChanged })
        connect(&m_model, signal, this, &LibraryInspector::rebuildSoon);
    // The first build runs at once, so the pane has content from the start. The note services are
    // not set yet, so it has no note section; setNoteServices builds again.
    rebuild();
}

void LibraryInspector::rebuildSoon()
{
    // On a later turn of the event loop, once for any number of changes: a new capture changes the
    // content and the selection at once, and building the pane in the same turn as the model and the
    // grid kept the GUI thread from its events for longer than a frame.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    onLaterTurn(this, [this] {
        // Cleared before the build, so that a change signalled during it can queue another turn.
        m_rebuildQueued = false;
        rebuild();
    });
}

QString LibraryInspector::pathOf(const LibraryItem &item) const
{
    // Empty for a damaged record: nothing of it is read or handed out.
    return m_model.records().filePath(item);
}

void LibraryInspector::rebuild(bool force)
{
    // A direct call takes in the pending changes too. The turn already queued still runs, but then
    // returns at the comparison below unless something has changed since.
    m_rebuildQueued = false;
    const QList<LibraryItem> items = m_model.selectedItems();
    QList<QUuid> ids;
    QSet<QUuid> recognizing;
    for (const LibraryItem &item : items) {
        ids.append(item.id);
        if (m_model.recognizing().contains(item.id))
            recognizing.insert(item.id);
    }
    // The first build has no widget yet and must go through. Recognition in progress and the note
    // request are compared separately because they are not part of the items; anything else the
    // pane shows, such as loaded info or the total size, needs a forced call.
    if (!force && widget() && sameButNotes(items, m_built) && recognizing == m_builtRecognizing
        && m_model.noteRequest() == m_builtNoteRequest) {
        // A note stored while it is typed changes nothing else here: its section follows the library itself.
        m_built = items;
        return;
    }
    m_built = items;
    m_builtRecognizing = recognizing;
    m_builtNoteRequest = m_model.noteRequest();
    // The ids are compared in order. A change to the same capture, such as newly recognised text,
    // leaves them equal, so a text the user has unfolded stays unfolded.
    if (ids != m_shown) {
        // Another capture: fresh view state.
        m_shown = ids;
        m_showsAllText = false;
    }
    ++m_generation;
    // The capture still shown keeps its note section: building it anew would end a dictation or an AI
    // note in the middle and take the keyboard from the text being typed. The rest is built round it.
    LibraryNoteSection *kept = items.size() == 1 && m_noteSection && m_noteSection->itemID() == items.first().id
        ? m_noteSection.data()
        : nullptr;
    QWidget *content = kept ? widget() : nullptr;
    if (content) {
        // This also removes the old layout. A widget can have just one, and Qt would refuse the
        // new column below while the old one was still installed.
        clearExcept(content, kept);
    } else {
        // Any section there is goes with the old content.
        m_noteSection = nullptr;
        content = new QWidget;
        content->setAutoFillBackground(false);
    }
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);
    if (items.isEmpty())
        buildEmpty(column);
    else if (items.size() == 1)
        buildDetail(column, items.first());
    else
        buildMulti(column, items);
    if (content != widget()) {
        // Replacing the widget deletes the previous one, and with it every closure of its buttons.
        setWidget(content);
        // QScrollArea::setWidget switches the automatic background fill on, so it has to be
        // switched off again after the call for the pane's own colour to show through.
        widget()->setAutoFillBackground(false);
    }
}

void LibraryInspector::clearExcept(QWidget *content, QWidget *kept)
{
    // The layout goes first: its nested layouts hold no widgets of their own, so deleting it leaves
    // every widget a plain child of the content.
    delete content->layout();
    // Direct children only: deleting one deletes everything inside it, so a list that also held
    // deeper widgets would be left with dangling pointers halfway through the loop.
    const QList<QWidget *> children = content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child != kept)
            delete child;
    }
}

// Equal stretches above and below keep the text in the middle of whatever height the pane has.
void LibraryInspector::buildEmpty(QVBoxLayout *column)
{
    QLabel *text = label(QStringLiteral("No selection"), 10, QFont::Normal, column->parentWidget(), true);
    text->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(text);
    column->addStretch();
}

// Fetches the media info of a capture and keeps it in m_infos by id, so a capture selected again
// shows its facts on the first build. A stored entry also ends the cycle: the forced build comes
// back here, finds the info and starts nothing.
void LibraryInspector::loadInfo(const LibraryItem &item)
{
    if (!m_thumbnails || m_infos.contains(item.id))
        return;
    const QUuid id = item.id;
    auto *watcher = new QFutureWatcher<LibraryMediaInfo>(this);
    connect(watcher, &QFutureWatcher<LibraryMediaInfo>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        // A cancelled future finishes without a result, and result() must not be asked for one
        // then. Nothing is stored in that case, so a later build tries again.
        if (watcher->future().isValid() && watcher->future().resultCount() > 0) {
            m_infos.insert(id, watcher->result());
            // The info is stored even when the selection has moved on; the pane is built again
            // only if this capture is still the sole one shown.
            if (m_shown == QList<QUuid> { id })
                rebuild(true);
        }
    });
    watcher->setFuture(m_thumbnails->info(item, pathOf(item)));
}

// Adds the parts from top to bottom: preview, title, date, damage message, note, fact rows,
// recognised text for an image, and the actions. The column must already be installed on the
// content widget, because that widget becomes the parent of the parts.
void LibraryInspector::buildDetail(QVBoxLayout *column, const LibraryItem &item)
{
    QWidget *parent = column->parentWidget();
    const QString path = pathOf(item);
    // On the first showing this is empty and the rows fall back on what the record itself holds.
    // When loadInfo has its answer it forces a second build, which finds the info here.
    const std::optional<LibraryMediaInfo> info
        = m_infos.contains(item.id) ? std::optional(m_infos.value(item.id)) : std::nullopt;
    loadInfo(item);

    // The preview: the 512-pixel thumbnail, and a movie or GIF playing over it.
    QImage picture = m_thumbnails ? m_thumbnails->cachedImage(path, 512) : QImage();
    auto *box = new PictureBox({ picture }, false, parent);
    if (picture.isNull() && m_thumbnails && !path.isEmpty()) {
        // Owned by the box, so a rebuild that deletes the box deletes the watcher with it, and a
        // thumbnail still on its way is dropped.
        auto *watcher = new QFutureWatcher<QImage>(box);
        QPointer<PictureBox> target(box);
        connect(watcher, &QFutureWatcher<QImage>::finished, box, [watcher, target] {
            // The box belongs to this capture only: a late picture for another one has nowhere to go.
            if (target && watcher->future().resultCount() > 0)
                target->setPictures({ watcher->result() });
        });
        watcher->setFuture(m_thumbnails->image(path, item.kind, 512));
    }
    if (item.kind != LibraryMediaKind::image && !path.isEmpty()) {
        // The player is a child of the box, whose resizeEvent gives it its place, so it is not
        // added to a layout. It lets the mouse through to the box beneath.
        auto *live = new LibraryLivePreview(box);
        if (m_reduceMotion)
            live->setReduceMotionSource(m_reduceMotion);
        live->setAttribute(Qt::WA_TransparentForMouseEvents);
        live->show(path, item.kind);
    }
    column->addWidget(box);
    column->addSpacing(16);
    QLabel *heading = label(LibraryItems::title(item), 11, QFont::DemiBold, parent);
    heading->setObjectName(QStringLiteral("inspectorTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addSpacing(2);
    column->addWidget(label(m_model.when(item.createdAt), 8.5, QFont::Normal, parent, true));
    column->addSpacing(14);
    // A damaged record says why nothing of it can be opened, copied or trashed.
    if (const LibraryFileLocation file = m_model.records().location(item); file.isDamaged()) {
        QLabel *damage = label(file.problem, 8.5, QFont::Normal, parent, true);
        damage->setObjectName(QStringLiteral("damagedCapture"));
        damage->setWordWrap(true);
        column->addWidget(damage);
        column->addSpacing(14);
    }
    // Null when the note services are missing; the spacing is then left out as well. A section
    // carried over from the last build is placed in the new column here.
    if (QWidget *note = noteSection(item, parent)) {
        column->addWidget(note);
        column->addSpacing(14);
    }
    addRows(column, LibraryInspectorFacts::detailRows(item, m_model.records().name(item, item.createdAt).stem, info),
        parent);
    if (item.kind == LibraryMediaKind::image) {
        column->addSpacing(16);
        column->addWidget(textSection(item, parent));
    }

    // The actions.
    column->addSpacing(16);
    // The button closures hold this guarded pointer, not the m_model reference, so a click that
    // comes after the model is gone does nothing.
    QPointer<LibraryModel> model(&m_model);
    if (item.kind == LibraryMediaKind::image) {
        auto *search = new QPushButton(parent);
        search->setObjectName(QStringLiteral("inspector.search"));
        // Read at build time: a controller given through setSearch later takes effect with the
        // next build. The guarded pointer lets the button outlive the controller.
        const QPointer<ScreenshotSearchController> searches = m_search;
        // The button follows the capture's search as it starts, ends and leaves its outcome.
        const auto refresh = [search, searches, id = item.id] {
            const bool searching = searches && searches->isSearching(id);
            const std::optional<ScreenshotSearchController::Outcome> outcome
                = searches ? searches->outcome(id) : std::nullopt;
            // The outcome of a finished search takes the place of the button's usual title, so the
            // message is shown where the search was started.
            const QString idle = outcome ? outcome->message : QStringLiteral("Search this");
            search->setText(searching ? QStringLiteral("Searching…") : idle);
            search->setToolTip(searching
                    ? QStringLiteral("Searching. Click to stop.")
                    : QStringLiteral("Recognise this screenshot on your computer and search the web"));
        };
        refresh();
        if (searches) {
            // The button is the context of these connections, so they end when a rebuild deletes
            // it. The closure holds the button as a plain pointer and would otherwise be called
            // with a dangling one.
            connect(searches, &ScreenshotSearchController::searchingChanged, search, refresh);
            connect(searches, &ScreenshotSearchController::stateChanged, search, refresh);
            connect(searches, &ScreenshotSearchController::outcomeChanged, search, refresh);
        }
        // One button both starts and stops. The state is asked at the click, not taken from the
        // title, so the choice fits the search as it is at that moment.
        connect(search, &QPushButton::clicked, this, [this, model, item, searches] {
            if (searches && searches->isSearching(item.id)) {
                searches->cancel(item.id);
            } else if (model) {
                model->presenting().searchScreenshot(item, {}, window());
            }
        });
        column->addWidget(search);
        column->addSpacing(6);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // Captures by reference, which is sound because it is called only within this function. The
    // connected closure lives longer and therefore copies the model pointer and the function.
    const auto action = [&](const QString &title, std::function<void(LibraryModel &)> perform) {
        auto *button = new QPushButton(title, parent);
        button->setObjectName(QStringLiteral("inspector.") + title);
        // The style's least width of a push button, three times over, is wider than the pane: each
        // button may narrow to its title.
        button->setMinimumWidth(
            button->fontMetrics().horizontalAdvance(title) + 2 * button->fontMetrics().averageCharWidth());
        connect(button, &QPushButton::clicked, this, [model, perform] {
            if (model)
                perform(*model);
        });
        row->addWidget(button, 1);
    };
    // The item is captured by value in all the actions: the reference points into a list local to
    // rebuild(), which is gone by the time a button is clicked.
    action(QStringLiteral("Copy"), [item](LibraryModel &m) { m.copy({ item }); });
    if (item.kind == LibraryMediaKind::image) {
        action(QStringLiteral("Annotate"), [item](LibraryModel &m) { m.presenting().open(item); });
        action(QStringLiteral("Pin"), [item](LibraryModel &m) { m.pin(item, std::nullopt); });
    } else {
        action(QStringLiteral("Open"), [item](LibraryModel &m) { m.presenting().open(item); });
    }
    column->addLayout(row);
    column->addSpacing(6);
    QPushButton *show = link(QStringLiteral("Show in Folder"), parent);
    connect(show, &QPushButton::clicked, this, [model, item] {
        if (model)
            model->showInFolder({ item });
    });
    column->addWidget(show, 0, Qt::AlignHCenter);
    column->addStretch();
}

void LibraryInspector::setNoteServices(const NoteServices &services)
{
    m_notes = services;
    // A section made with the old services is made anew.
    m_noteSection = nullptr;
    // Forced, because the comparison in rebuild() does not look at the services. With no section
    // to keep, the whole content is replaced and the old section is deleted along with it.
    rebuild(true);
}

// Returns the kept section, brought up to date, or makes one. rebuild() has already cleared
// m_noteSection unless it belongs to this item, so the pane never holds two sections.
QWidget *LibraryInspector::noteSection(const LibraryItem &item, QWidget *parent)
{
    // A request meant for another capture is passed on as none, so this section does not answer
    // it.
    const std::optional<LibraryNoteRequest> request
        = m_model.noteRequest() && m_model.noteRequest()->id == item.id ? m_model.noteRequest() : std::nullopt;
    if (!m_notes.dictation || !m_notes.writing)
        return nullptr;
    if (m_noteSection && m_noteSection->itemID() == item.id) {
        m_noteSection->setItem(item);
        m_noteSection->setRequest(request);
        return m_noteSection;
    }
    // A copy, so that the library is set for this section alone and m_notes stays as it was handed
    // over.
    NoteServices services = m_notes;
    services.setLibrary(m_model.library());
    m_noteSection = new LibraryNoteSection(item, services, request, parent);
    return m_noteSection;
}

// Shows one of four states. Found text comes with Copy Text, and stays shown even while
// recognition runs again; running recognition without found text shows a busy row; a result
// without text says so; and a capture not yet recognised has just the heading and its button.
QWidget *LibraryInspector::textSection(const LibraryItem &item, QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *rule = new QFrame(section);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    column->addWidget(rule);
    column->addSpacing(2);
    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Recognised text"), 8.5, QFont::DemiBold, section, true));
    header->addStretch();
    const bool recognizing = m_model.recognizing().contains(item.id);
    QPointer<LibraryModel> model(&m_model);
    if (LibraryItems::hasText(item)) {
        auto *chip = new QPushButton(QStringLiteral("Copy Text"), section);
        connect(chip, &QPushButton::clicked, this, [model, item] {
            if (model)
                model->copyText(item);
        });
        header->addWidget(chip);
    } else if (!item.ocrText && !recognizing) {
        auto *chip = new QPushButton(QStringLiteral("Recognise Text"), section);
        connect(chip, &QPushButton::clicked, this, [model, item] {
            if (model)
                model->recognizeText(item);
        });
        header->addWidget(chip);
    }
    column->addLayout(header);
    if (item.ocrText && LibraryItems::hasText(item)) {
        const QString &text = *item.ocrText;
        const bool isLong = LibraryInspectorFacts::isLongText(text);
        QString shown = text;
        if (isLong && !m_showsAllText) {
            // The first lines only, as many as a short text may have.
            const QStringList lines = text.split(QLatin1Char('\n'));
            shown = lines.mid(0, LibraryInspectorFacts::shortLines).join(QLatin1Char('\n'));
            // The limit on lines does not shorten one very long line. A single line of 500
            // characters passes the step above whole, is cut to 360 here, and ends as 361 with the
            // ellipsis.
            if (shown.size() > 360)
                shown = shown.left(360);
            shown += QStringLiteral("…");
        }
        QLabel *body = label(shown, 10, QFont::Normal, section);
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(body);
        if (isLong) {
            QPushButton *more
                = link(m_showsAllText ? QStringLiteral("Show Less") : QStringLiteral("Show More"), section);
            connect(more, &QPushButton::clicked, this, [this] {
                m_showsAllText = !m_showsAllText;
                // Queued because the build deletes this very button; done directly, it would
                // destroy the sender in the middle of its clicked signal. Forced because the
                // unfolded state is not among the things rebuild() compares.
                QMetaObject::invokeMethod(
                    this, [this] { rebuild(true); }, Qt::QueuedConnection);
            });
            column->addWidget(more, 0, Qt::AlignLeft);
        }
    } else if (recognizing) {
        auto *row = new QHBoxLayout;
        auto *busy = new QProgressBar(section);
        // An empty range turns a QProgressBar into a busy indicator, as the progress of the
        // recognition is not known here.
        busy->setRange(0, 0);
        busy->setFixedSize(16, 16);
        busy->setTextVisible(false);
        row->addWidget(busy);
        row->addWidget(label(QStringLiteral("Recognising text…"), 10, QFont::Normal, section, true));
        row->addStretch();
        column->addLayout(row);
    } else if (item.ocrText) {
        column->addWidget(label(QStringLiteral("No text found."), 10, QFont::Normal, section, true));
    }
    return section;
}

// Sums the file sizes on a worker thread and stores the total for this set of ids. The set is
// noted before the work starts, so rebuilds in the meantime, and the one forced by the result,
// return early and start no second count.
void LibraryInspector::loadTotalSize(const QList<LibraryItem> &items)
{
    QList<QUuid> ids;
    QStringList paths;
    for (const LibraryItem &item : items) {
        ids.append(item.id);
        paths.append(pathOf(item));
    }
    if (ids == m_totalFor)
        return;
    // The previous total stays shown until the new one arrives.
    m_totalFor = ids;
    auto *watcher = new QFutureWatcher<qint64>(this);
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher, ids] {
        watcher->deleteLater();
        // Drops a total that has been overtaken. If a third capture joins two selected ones during
        // the count, m_totalFor holds three ids and the answer for two is ignored.
        if (ids != m_totalFor)
            return;
        m_totalSize = watcher->result();
        if (m_shown == ids)
            rebuild(true);
    });
    // The worker gets its own copy of the paths, worked out beforehand on the GUI thread, and
    // touches neither the inspector nor the model. A missing file, or the empty path of a damaged
    // record, adds zero.
    watcher->setFuture(QtConcurrent::run([paths] {
        qint64 total = 0;
        for (const QString &path : paths) {
            const QFileInfo file(path);
            total += file.exists() ? file.size() : 0;
        }
        return total;
    }));
}

// The summary of several captures. The total size is requested first, but its answer comes through
// the event loop, so the rows below use whatever total is stored now and are built again when the
// new one arrives.
void LibraryInspector::buildMulti(QVBoxLayout *column, const QList<LibraryItem> &items)
{
    QWidget *parent = column->parentWidget();
    loadTotalSize(items);
    QList<QImage> pictures;
    // The fan has three places, so no more pictures are looked up. Only cached thumbnails are used
    // and none is loaded; one that is missing stays in the list as a null image and keeps its
    // place as a grey tile.
    for (const LibraryItem &item : items.mid(0, 3))
        pictures.append(m_thumbnails ? m_thumbnails->cachedImage(pathOf(item)) : QImage());
    column->addWidget(new PictureBox(pictures, true, parent));
    column->addSpacing(16);
    column->addWidget(label(QStringLiteral("%1 captures").arg(items.size()), 11, QFont::DemiBold, parent));
    column->addSpacing(2);
    QList<QDateTime> dates;
    for (const LibraryItem &item : items)
        dates.append(item.createdAt);
    column->addWidget(label(m_model.span(dates), 8.5, QFont::Normal, parent, true));
    column->addSpacing(14);
    addRows(column, LibraryInspectorFacts::multiRows(items, m_totalSize), parent);
    column->addSpacing(16);
    QPointer<LibraryModel> model(&m_model);
    // Returns the button for the caller to place, as two share a row and one stands alone. The
    // closures copy the list of items, so an action applies to the captures this summary was built
    // for.
    const auto button = [&](const QString &title, std::function<void(LibraryModel &)> perform) {
        auto *result = new QPushButton(title, parent);
        result->setObjectName(QStringLiteral("inspector.") + title);
        connect(result, &QPushButton::clicked, this, [model, perform] {
            if (model)
                perform(*model);
        });
        return result;
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(button(QStringLiteral("Copy"), [items](LibraryModel &m) { m.copy(items); }), 1);
    row->addWidget(button(QStringLiteral("Save"), [items](LibraryModel &m) { m.save(items); }), 1);
    column->addLayout(row);
    column->addSpacing(6);
    column->addWidget(button(QStringLiteral("Move to Trash"), [items](LibraryModel &m) { m.moveToTrash(items); }));
    column->addSpacing(8);
    QPushButton *show = link(QStringLiteral("Show in Folder"), parent);
    connect(show, &QPushButton::clicked, this, [model, items] {
        if (model)
            model->showInFolder(items);
    });
    column->addWidget(show, 0, Qt::AlignHCenter);
    column->addStretch();
}
