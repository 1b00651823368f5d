/*
 * Keeps the stack of capture cards, with the newest normally in front, and decides when each card
 * arrives, waits, is acted on and leaves. A new card goes through show into the model and gets a
 * closing wait, which hovering, an open editor, a running search or an open preview holds back.
 * Buttons and keys end up in perform, and most ways out lead to dismiss, which may keep one closed
 * card for restoreLast. File and picture work finishes later through callbacks, so these hold
 * guarded pointers and check again that the card still exists. The model's card list is the shared
 * truth about what is on screen, and its order is front to back.
 */
#include "Framewright/QuickAccess/QuickAccessStackController.h"

#include "Framewright/Capture/CoachTips.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/CardGlow.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessCardView.h"
#include "Framewright/QuickAccess/QuickAccessPlacement.h"
#include "Framewright/QuickAccess/QuickAccessRecordingPlayer.h"
#include "Framewright/QuickAccess/QuickAccessStackView.h"
#include "Framewright/QuickAccess/ShutterFlight.h"
#include "Framewright/QuickAccess/StackHotKeys.h"
#include "Framewright/QuickAccess/StackPanel.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/QuickAccessSettings.h"
#include "FramewrightCore/Storage/FreeFileName.h"
#include "Platform/Keys/FirstPresses.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Screens/GlobalCoordinates.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// Delete trashes the card under the pointer, as it trashes the selection in the library; Ctrl+Backspace
// too.
bool trashes(int key, Qt::KeyboardModifiers modifiers)
{
    // The modifiers must match exactly, so Shift+Delete or a bare Backspace is refused. Callers
    // strip KeypadModifier first, as makePanel does; otherwise the numeric pad's Delete would not
    // count.
    return (key == Qt::Key_Delete && modifiers == Qt::NoModifier)
        || (key == Qt::Key_Backspace && modifiers == Qt::ControlModifier);
}

// How long a saved card stays with its tick and "Saved to" line before it is dismissed.
constexpr double leaveSeconds = 1.0;
// How long the tick on the copy button shows; the card itself stays.
constexpr double tickSeconds = 0.8;

QString folderName(const QString &path)
{
    // The last part of the parent folder, not the whole path: "Pictures/shot.png" gives
    // "Pictures".
    return QFileInfo(path).dir().dirName();
}

} // namespace

QuickAccessStackController::Environment QuickAccessStackController::Environment::standard(NoticeClock *clock)
{
    // Fills in just the clock, the modifier reader and the image reader. The preview, search,
    // coach tips, thumbnails, player and platform are left for the caller to set, and the code
    // below checks each of them before use.
    Environment environment;
    environment.clock = clock;
    environment.heldModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    environment.readImage = [](const QString &path) { return MediaReader::readImage(path); };
    return environment;
}

// Hands the one library to several narrow interfaces, so that each part uses just the side it
// needs. The initialisers read m_environment, not the parameter, which has been moved from by
// then. The flights get the platform only when flight windows are wanted.
QuickAccessStackController::QuickAccessStackController(
    Library library, const PreferencesStore &preferences, Environment environment, QObject *parent)
    : QObject(parent)
    , m_records(library)
    , m_exporting(library)
    , m_copying(library)
    , m_editing(library)
    , m_changes(library)
    , m_presenting(library)
    , m_preferences(preferences)
    , m_environment(std::move(environment))
    , m_files(m_records, m_exporting, m_copying)
    , m_timers(*m_environment.clock)
    , m_ticks(*m_environment.clock)
    , m_flights(*m_environment.clock, m_environment.flightWindow ? m_environment.platform : nullptr)
    , m_stack(m_model, *m_environment.clock, [this] { return makePanel(); })
{
    Q_ASSERT(m_environment.clock);
    connect(&m_records, &LibraryRecords::FramewrightLibraryImageDidChange, this,
        [this](const LibraryImageChange &change) { captureChanged(change.item, change.image); });
    // Only the fact that something changed arrives here; updateEditing asks for each card's state
    // itself.
    connect(&m_records, &LibraryRecords::FramewrightCaptureEditorsDidChange, this,
        &QuickAccessStackController::updateEditing);
    connect(&m_preferences, &PreferencesStore::valuesChanged, this, &QuickAccessStackController::settingsChanged);
    // Hot keys and flight windows both need the platform; without it the panel takes the keyboard
    // and the flights keep their timeline alone.
    Q_ASSERT(m_environment.platform || (!m_environment.grabKeys && !m_environment.flightWindow));
    if (m_environment.grabKeys && m_environment.platform) {
        m_keys = new StackHotKeys(*m_environment.platform, this);
        connect(m_keys, &StackHotKeys::pressed, this, &QuickAccessStackController::handleKey);
    }
    if (m_environment.preview) {
        // A preview that closes while the pointer is away from the stack gives the keyboard back.
        // Passing true for previewClosed skips takeKeyboard's own question whether the preview is
        // still up.
        connect(m_environment.preview, &CapturePreview::shownChanged, this, [this](bool showing) {
            if (!showing && !m_model.hovering())
                takeKeyboard(false, true);
        });
    }
    if (m_environment.search) {
        connect(m_environment.search, &ScreenshotSearchController::outcomeChanged, this,
            &QuickAccessStackController::searchOutcomeChanged);
    }
    // Needed here because settingsChanged does nothing while the stack is empty; show applies the
    // settings again before each card.
    applySettings();
}

QuickAccessStackController::~QuickAccessStackController()
{
    // The panel's view asks the controller while it goes: it goes first.
    delete panel();
}

// The presenter

void QuickAccessStackController::playShutter(
    const QImage &image, const QRectF &fromGlobal, quint32 displayID, std::function<void()> landed)
{
    // The callback sits in shared storage because land may be copied: whichever copy runs first
    // takes the work, and the others find it empty.
    auto once = std::make_shared<std::function<void()>>(std::move(landed));
    const auto land = [once] {
        if (*once) {
            // The stored function is emptied before the work runs, so a call that comes back in
            // from inside it does nothing. The explicit reset is needed because a moved-from
            // std::function may still hold a target.
            const std::function<void()> work = std::move(*once);
            *once = {};
            work();
        }
    };
    const QScreen *primary = QGuiApplication::primaryScreen();
    QScreen *screen = ScreenHelpers::screenForDisplayID(displayID);
    // The rectangle comes in the model's global coordinates, which are turned into Qt's with the
    // primary screen's geometry. Without a primary screen it is empty and intersects nothing, so
    // the code below lands at once.
    const QRectF from = primary ? GlobalCoordinates::fromModel(fromGlobal, primary->geometry()) : QRectF();
    if (!screen || !primary || !QRectF(screen->geometry()).intersects(from)) {
        // Nowhere to fly on: the card comes at once.
        screen = nullptr;
        // The named screen may be gone or may not hold the capture. Another screen that the
        // rectangle touches is tried first, and landed is called directly only when there is none.
        for (QScreen *candidate : QGuiApplication::screens()) {
            if (QRectF(candidate->geometry()).intersects(from)) {
                screen = candidate;
                break;
            }
        }
        if (!screen) {
            land();
            return;
        }
    }
    const QuickAccessSettings settings(m_preferences.completeView());
    // The flight ends where the front card will stand, worked out from the same size and edge
    // settings that show applies to the model.
    const QRectF to = QuickAccessPlacement::frontCard(QuickAccessLayout(settings.size), screen, settings.edge);
    m_flights.fly(image, from, to, land);
}

QList<ShutterFlight *> QuickAccessStackController::spareFlights() const
{
    return m_flights.spares();
}

// Wraps a still picture in a card and passes it on. A card marked landed follows a shutter flight
// that has ended in its place, so it does not slide in; on decides whether it glows.
void QuickAccessStackController::show(const PresentedCard &presented, quint32 displayID, CardArrival arrival, bool on)
{
    auto *card = new QuickAccessCard(presented.image, presented.item, presented.pointSize, presented.status, this);
    show(card, ScreenHelpers::screenForDisplayID(displayID),
        arrival == CardArrival::landed ? QuickAccessArrival::landed : QuickAccessArrival::slide, on);
}

// A recording has no shutter flight here, so its card slides in, and it glows each time.
void QuickAccessStackController::showRecording(const PresentedRecording &presented, quint32 displayID)
{
    auto *card = new QuickAccessCard(presented.item, presented.firstFrame, presented.duration, presented.status, this);
    show(card, ScreenHelpers::screenForDisplayID(displayID), QuickAccessArrival::slide, true);
}

// Showing

void QuickAccessStackController::show(QuickAccessCard *card, QScreen *screen, QuickAccessArrival arrival, bool on)
{
    if (!card)
        return;
    // The controller owns the card from here on, whoever made it; a card that leaves for good is
    // deleted by the controller with deleteLater.
    card->setParent(this);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Comes before the cards are counted, since the size setting decides maxCards.
    applySettings();
    m_stack.showOn(screen);

    card->arrival = arrival;
    // updateEditing runs when editors change, so a card whose editor was open before it arrived
    // must ask for itself.
    card->setEditing(card->item() && m_editing.isEditing(card->item()->id));
    QList<QuickAccessCard *> cards = m_model.cards();
    // A card that is already in the stack moves to the front instead of appearing twice.
    cards.removeAll(card);
    // The oldest card makes room: it simply leaves, neither remembered nor closed.
    const int keep = m_model.layout().maxCards - 1;
    // Room is made before the new card goes in. With maxCards at 5, keep is 4, so a full stack of
    // five loses its last card and the new one makes five again.
    while (cards.size() > keep) {
        QuickAccessCard *pushed = cards.takeLast();
        cancelTimer(pushed);
        // restoreLast may still need the last closed card, so that one is not deleted here.
        if (pushed != m_lastClosed)
            pushed->deleteLater();
    }
    cards.prepend(card);
    m_model.setCards(cards);
    // Runs after the editing flag is set and the list is in place; startTimer itself decides
    // whether the card may wait at all, for instance not while the pointer is over the stack.
    startTimer(card);
    if (on)
        CardGlow::play(card, *m_environment.clock);
    watchPointer();
    // The first card a user ever sees says what a card offers.
    if (m_environment.coachTips && screen) {
        const QuickAccessSettings settings(m_preferences.completeView());
        m_environment.coachTips->showOnce(CoachTip::quickAccess,
            QuickAccessPlacement::frontCard(QuickAccessLayout(settings.size), screen, settings.edge));
    }
}

// Copies the settings the cards depend on into the model. Layout and edge are set only when they
// differ, so an unrelated setting does not touch them.
void QuickAccessStackController::applySettings()
{
    const QuickAccessSettings settings(m_preferences.completeView());
    const QuickAccessLayout layout(settings.size);
    if (!(layout == m_model.layout()))
        m_model.setLayout(layout);
    if (settings.edge != m_model.edge())
        m_model.setEdge(settings.edge);
    m_model.setSaveAsks(settings.saveButton == SaveButtonBehavior::ask);
}

void QuickAccessStackController::settingsChanged()
{
    // With no cards or no panel there is nothing to lay out again; the next show picks up the new
    // values.
    if (m_model.cards().isEmpty() || !panel())
        return;
    // The old layout and edge are copied before applySettings overwrites them, because the
    // comparison below decides whether the panel must be laid out again.
    const QuickAccessLayout layout = m_model.layout();
    const QuickAccessEdge edge = m_model.edge();
    applySettings();
    if (!(layout == m_model.layout()) || edge != m_model.edge())
        m_stack.relayout();
    watchPointer();
}

QRectF QuickAccessStackController::panelFrame(const QScreen *screen) const
{
    return m_stack.frame(screen);
}

// Builds the floating window around the stack's view. Its key handler holds a guarded pointer to
// the controller and strips the keypad flag, so keys on the numeric pad act like the others. A
// repeated trash key is swallowed by returning true before handleKey sees it.
HUDPanel *QuickAccessStackController::makePanel()
{
    auto *panel = new HUDPanel(new QuickAccessStackView(m_model, *this), HUDPanel::floating);
    panel->setWindowTitle(QStringLiteral("Lumatrope Quick Access"));
    panel->onKeyDown = [self = QPointer<QuickAccessStackController>(this)](QKeyEvent *event) {
        // A held Delete trashes one card, not one per repeat.
        if (trashes(event->key(), event->modifiers() & ~Qt::KeypadModifier) && !FirstPresses::isFirstPress(*event))
            return true;
        return self && self->handleKey(event->key(), event->modifiers() & ~Qt::KeypadModifier);
    };
    return panel;
}

QuickAccessStackView *QuickAccessStackController::stackView() const
{
    return panel() ? qobject_cast<QuickAccessStackView *>(panel()->rootView()) : nullptr;
}

void QuickAccessStackController::watchPointer()
{
    const QuickAccessSettings settings(m_preferences.completeView());
    // Following the pointer makes sense with at least two screens, so a single screen turns it off
    // whatever the setting says.
    m_stack.followPointer(settings.followsPointer && QGuiApplication::screens().size() >= 2);
}

void QuickAccessStackController::captureChanged(const LibraryItem &item, const QImage &image)
{
    QList<QuickAccessCard *> candidates = m_model.cards();
    // The last closed card takes the edit too, so that it does not come back through restoreLast
    // with the older item and picture.
    if (m_lastClosed && !candidates.contains(m_lastClosed.data()))
        candidates.append(m_lastClosed);
    for (QuickAccessCard *card : candidates) {
        if (!card->item() || card->item()->id != item.id)
            continue;
        card->takeEdit(item, image);
    }
}

void QuickAccessStackController::updateEditing()
{
    for (QuickAccessCard *card : m_model.cards()) {
        const bool editing = card->item() && m_editing.isEditing(card->item()->id);
        // Cards whose state has not flipped are left alone; otherwise opening one editor would
        // restart the closing waits of all the other cards.
        if (editing == card->isEditing())
            continue;
        card->setEditing(editing);
        if (editing) {
            // A card being edited does not close by itself and comes to the front. Its wait starts
            // afresh when the editor closes.
            cancelTimer(card);
            bringToFront(card);
        } else {
            startTimer(card);
        }
    }
}

void QuickAccessStackController::bringToFront(QuickAccessCard *card)
{
    QList<QuickAccessCard *> cards = m_model.cards();
    const qsizetype index = cards.indexOf(card);
    // Covers both a card already in front (0) and one not in the stack (-1), so the model is not
    // set for nothing.
    if (index <= 0)
        return;
    cards.move(index, 0);
    m_model.setCards(cards);
}

// Pointer and keys

void QuickAccessStackController::setHovering(bool hovering)
{
    if (m_model.hovering() == hovering)
        return;
    // Must precede the loop: startTimer refuses while the model says the pointer is over the
    // stack, so the waits would not come back on leaving.
    m_model.setHovering(hovering);
    if (!hovering) {
        m_model.setHoveredCard(std::nullopt);
        m_cardsUnderPointer.clear();
    }
    for (QuickAccessCard *card : m_model.cards()) {
        // A saved card on its way out has its leaving time in the same timers. Cancelling it here
        // would leave the card standing, and startTimer would give it the full closing wait
        // instead.
        if (card->isLeaving)
            continue;
        if (hovering)
            cancelTimer(card);
        else
            startTimer(card);
    }
    takeKeyboard(hovering, false);
}

// Cards can overlap, so the pointer may be over several at once and their enter and leave calls
// may interleave. The set remembers them all and the one nearest the front wins: with A in front
// of B and both under the pointer, A is hovered, and when A reports leaving, B takes over without
// a new enter.
void QuickAccessStackController::setHoveredCard(const QUuid &id, bool hovering)
{
    if (hovering)
        m_cardsUnderPointer.insert(id);
    else
        m_cardsUnderPointer.remove(id);
    std::optional<QUuid> target;
    for (QuickAccessCard *card : m_model.cards()) {
        if (m_cardsUnderPointer.contains(card->id())) {
            target = card->id();
            break;
        }
    }
    if (target != m_model.hoveredCard())
        m_model.setHoveredCard(target);
}

// Takes the keys for the stack or gives them back. Grabbed hot keys are tried first and leave the
// focus where it is; without them the panel itself takes the focus. previewClosed says that the
// preview is no longer a reason to keep the keys.
void QuickAccessStackController::takeKeyboard(bool take, bool previewClosed)
{
    if (!panel())
        return;
    if (take) {
        // A card's search panel keeps the keys it needs while it is up.
        for (const QuickAccessCard *card : m_model.cards()) {
            if (card->isSearching())
                return;
        }
        const bool held = m_keys && m_keys->take();
        // If the panel already accepts the focus, a second take must not run this again:
        // m_focusBefore would then be overwritten with whatever is active now, perhaps the panel
        // itself.
        if (!held && !panel()->acceptsFocus()) {
            // No grab: the panel takes the keyboard, and gives it back to this window afterwards.
            m_focusBefore = FloatingWindowHints::activeWindow();
            panel()->setAcceptsFocus(true);
            panel()->showAndFocus();
        }
        return;
    }
    // The pointer may leave the stack while the preview is open; Space and Escape must still reach
    // the stack to close it.
    if (!previewClosed && m_environment.preview && m_environment.preview->isShowing())
        return;
    if (m_keys)
        m_keys->release();
    if (panel()->acceptsFocus()) {
        panel()->setAcceptsFocus(false);
        // A panel that is still the active window is taken down and put up again once it no longer
        // accepts focus, and then the earlier window is activated.
        if (panel()->isActiveWindow() && panel()->isVisible()) {
            panel()->hidePanel();
            panel()->showOnTop();
        }
        if (m_focusBefore)
            FloatingWindowHints::activate(*m_focusBefore);
        m_focusBefore.reset();
    }
}

// Serves both the hot keys and the panel's own key handler, and returns whether the key was used.
// Trashing needs a card under the pointer and does nothing without one, so no card is trashed by
// guesswork.
bool QuickAccessStackController::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (trashes(key, modifiers)) {
        for (QuickAccessCard *card : m_model.cards()) {
            if (m_model.hoveredCard() == card->id()) {
                perform(QuickAccessAction::trash, card);
                return true;
            }
        }
        return false;
    }
    // Comes after the trash test because Ctrl+Backspace carries a modifier; Space and Escape count
    // only when pressed alone.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key == Qt::Key_Space) {
        const QList<QuickAccessCard *> cards = m_model.cards();
        if (cards.isEmpty())
            return false;
        // Space falls back to the front card when no card is under the pointer, unlike the trash
        // keys.
        QuickAccessCard *chosen = cards.constFirst();
        for (QuickAccessCard *card : cards) {
            if (m_model.hoveredCard() == card->id())
                chosen = card;
        }
        preview(chosen);
        return true;
    }
    if (key == Qt::Key_Escape && m_environment.preview && m_environment.preview->isShowing()) {
        m_environment.preview->close();
        return true;
    }
    return false;
}

// Opens the large preview beside the card, or closes it when it already shows this card, so Space
// works as a switch. A card that has left the stack has no frame and gets no preview.
void QuickAccessStackController::preview(QuickAccessCard *card)
{
    CapturePreview *preview = m_environment.preview;
    const std::optional<QRectF> rect = screenFrame(card);
    if (!preview || !rect)
        return;
    if (preview->isShowing(card->id())) {
        preview->close();
        return;
    }
    const QScreen *screen = stackScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 2;
    CapturePreview::Content content;
    content.id = card->id();
    // The preview reads the stored file; only a file handed to another program needs the human name.
    content.path = card->item() ? m_records.filePath(*card->item()) : QString();
    content.kind = card->item() ? card->item()->kind : LibraryMediaKind::image;
    // A still hands over its picture and point size. A recording passes no picture, just its path
    // and a size worked out with the thumbnails service.
    if (!card->isRecording()) {
        content.size = card->pointSize();
        content.image = card->image();
    } else if (card->item() && !content.path.isEmpty() && m_environment.thumbnails) {
        content.size = CapturePreview::pointSize(*card->item(), content.path, scale, *m_environment.thumbnails);
    }
    // The card must not close under its own preview. onClose below starts the wait again, unless
    // the pointer is over the stack, in which case leaving it does so.
    cancelTimer(card);
    QPointer<QuickAccessStackController> self(this);
    QPointer<QuickAccessCard> weak(card);
    CapturePreview::PinHandler onPin;
    if (!card->isRecording()) {
        onPin = [self, weak](const CapturePreview::Content &, const std::optional<QRectF> &frame) {
            if (!self || !weak)
                return;
            // The pinned picture takes the preview's frame, rounded outwards to whole units: a
            // span from 0.3 to 10.8 becomes 0 to 11. Without a frame the placement is left to pin.
            self->m_presenting.pin(weak->image(), frame ? std::optional<QRect>(frame->toAlignedRect()) : std::nullopt);
            self->dismiss(weak, true);
        };
    }
    const auto onClose = [self, weak] {
        if (!self || self->m_model.hovering())
            return;
        if (weak)
            self->startTimer(weak);
        self->takeKeyboard(false, true);
    };
    preview->show(content, CapturePreview::Placement::beside(*rect, m_model.edge()), onPin, onClose);
    // The keyboard stays with the stack while its preview is open.
    takeKeyboard(true, false);
}

std::optional<QRectF> QuickAccessStackController::screenFrame(const QuickAccessCard *card) const
{
    const QList<QuickAccessCard *> cards = m_model.cards();
    const qsizetype index = cards.indexOf(const_cast<QuickAccessCard *>(card));
    if (!panel() || index < 0)
        return std::nullopt;
    const QuickAccessLayout &l = m_model.layout();
    // The tops depend on whether the stack is fanned out, so the result holds for the present
    // state and must be asked for again after a change. The offsets count from the panel's corner:
    // a panel at x 100 with a margin of 16 puts the card at x 116.
    const QList<double> tops = m_model.tops(m_model.fanned());
    const QRectF frame = panel()->geometry();
    return QRectF(frame.left() + l.margin, frame.top() + tops.at(index), l.width, l.height);
}

void QuickAccessStackController::prepareDragFile(const QuickAccessCard *card, std::function<void(const QUrl &)> done)
{
    m_files.prepareDragFile(card, std::move(done));
}

// Prepares one drag that carries the files of the whole stack. Fewer than two cards make no group,
// and done gets nothing at once. After the drop, cards that still exist are dismissed or kept by
// the closeAfterDrag setting, which Alt reverses.
void QuickAccessStackController::prepareDragOfAllCards(
    std::function<void(const std::optional<QuickAccessGroupDrag> &)> done)
{
    const QList<QuickAccessCard *> cards = m_model.cards();
    if (cards.size() < 2) {
        done(std::nullopt);
        return;
    }
    QPointer<QuickAccessStackController> self(this);
    const auto dropped = [self](const QList<QPointer<QuickAccessCard>> &kept) {
        for (const QPointer<QuickAccessCard> &card : kept) {
            if (!self || !card)
                continue;
            const QuickAccessSettings settings(self->m_preferences.completeView());
            // Ctrl began this drag of every card: only Alt keeps them.
            if (self->alternativeHeld(false) != settings.closeAfterDrag)
                self->dismiss(card, true);
        }
    };
    m_files.prepareGroupDrag(cards, dropped, std::move(done));
}

// Actions

bool QuickAccessStackController::alternativeHeld(bool ctrlToo) const
{
    // Tells whether the user holds a key that reverses a setting. Without a modifier reader the
    // answer is no, and the setting stands.
    if (!m_environment.heldModifiers)
        return false;
    const Qt::KeyboardModifiers held = m_environment.heldModifiers();
    return held.testFlag(Qt::AltModifier) || (ctrlToo && held.testFlag(Qt::ControlModifier));
}

// Carries out what a button, key or drop asks for. Pinning, closing and playing a recording
// dismiss the card and remember it; trashing dismisses it for good; copying and opening the image
// editor leave it in the stack.
void QuickAccessStackController::perform(QuickAccessAction action, QuickAccessCard *card)
{
    if (!card)
        return;
    switch (action) {
    case QuickAccessAction::open:
        // A movie or a GIF plays, whichever card shows it: in the image editor its first frame would be
        // saved over the recording.
        if (card->item() && (card->isRecording() || card->item()->kind != LibraryMediaKind::image)) {
            if (m_environment.recordingPlayer)
                m_environment.recordingPlayer->play(*card->item());
            else
                m_presenting.openMediaPreview(*card->item());
            dismiss(card, true);
        } else {
            m_editing.openEditor(card->image(), card->item());
        }
        return;
    case QuickAccessAction::copy:
        // A recording is copied as its library item, since the card holds just one frame of it; a
        // still is copied as the picture the card shows.
        if (card->isRecording() && card->item())
            m_copying.copy(*card->item());
        else
            m_copying.copyImage(card->image());
        tickCopy(card);
        if (panel())
            Q_EMIT announced(QStringLiteral("Copied"));
        return;
    case QuickAccessAction::save:
        save(card);
        return;
    case QuickAccessAction::search:
        search(card);
        return;
    case QuickAccessAction::pin:
        m_presenting.pin(card->image(), std::nullopt);
        dismiss(card, true);
        return;
    case QuickAccessAction::trash:
        // A card without a library item has nothing to move to the trash and simply goes. Passing
        // false to dismiss keeps a trashed card from coming back as the last closed one.
        if (card->item()) {
            Q_EMIT deleteSoundWanted();
            m_changes.moveToTrash(*card->item());
        }
        dismiss(card, false);
        return;
    case QuickAccessAction::close:
        dismiss(card, true);
        return;
    case QuickAccessAction::dropped: {
        const QuickAccessSettings settings(m_preferences.completeView());
        // The held key reverses the setting. With closeAfterDrag on and no key the test is false
        // != true, so the card goes; with Alt held it is true != true, and the card stays. With
        // the setting off, Alt makes the card go.
        if (alternativeHeld(true) != settings.closeAfterDrag)
            dismiss(card, true);
        return;
    }
    }
}

void QuickAccessStackController::save(QuickAccessCard *card)
{
    const QuickAccessSettings settings(m_preferences.completeView());
    // The same reversal: a button set to ask saves directly while Alt or Ctrl is held, and a
    // button set to save directly asks.
    const bool asks = (settings.saveButton == SaveButtonBehavior::ask) != alternativeHeld(true);
    if (card->isRecording()) {
        if (!card->item())
            return;
        QPointer<QuickAccessStackController> self(this);
        QPointer<QuickAccessCard> weak(card);
        if (asks) {
            m_exporting.askToSave(*card->item(), [self, weak](const std::optional<QString> &path) {
                // Without a path nothing was saved, and the card stays. The notice goes out even
                // if the card has gone meanwhile, because the file is there.
                if (!self || !path)
                    return;
                Q_EMIT self->savedNoticeWanted(*path);
                if (weak)
                    self->dismiss(weak, true);
            });
            return;
        }
        // The copy runs on the library's writer; the card leaves once the file is there.
        m_exporting.exportFileInBackground(*card->item(), true, [self, weak](const std::optional<QString> &path) {
            if (self && weak && path)
                self->dismiss(weak, true);
        });
        return;
    }
    if (asks) {
        // A card without a usable point width draws one pixel per point.
        const double points = card->pointSize().width();
        // Tells the export how dense the picture is: 800 pixels shown 400 points wide make 2. The
        // test also keeps a zero or non-finite width out of the division.
        const qreal pixelsPerPoint = std::isfinite(points) && points >= 1 ? card->image().width() / points : qreal(1);
        QPointer<QuickAccessStackController> self(this);
        QPointer<QuickAccessCard> weak(card);
        m_exporting.askToSave(card->image(), card->createdAt(), pixelsPerPoint, card->item(),
            [self, weak](const std::optional<QString> &path) {
                if (self && weak && path)
                    self->saved(weak, *path);
            });
        return;
    }
    // Encoding and writing run on the library's writer; the card learns the outcome when they are done,
    // and may have gone by then.
    QPointer<QuickAccessStackController> self(this);
    QPointer<QuickAccessCard> weak(card);
    m_exporting.exportImageInBackground(
        card->image(), {}, card->createdAt(), card->item(), [self, weak](const std::optional<QString> &path) {
            if (self && path)
                self->saved(weak, *path);
        });
}

// Announces the file, then shows the result on the card for a moment before it leaves. A card that
// is gone or out of the stack gets the notice alone.
void QuickAccessStackController::saved(QuickAccessCard *card, const QString &path)
{
    Q_EMIT savedNoticeWanted(path);
    if (!card || !m_model.cards().contains(card))
        return;
    card->setStatus(QStringLiteral("Saved to ") + folderName(path));
    // A copy tick still running would clear the save tick: copy at 0 s and save at 0.5 s, and at
    // 0.8 s the copy's timer would remove it.
    cancelTick(card);
    card->setTick(QuickAccessAction::save);
    // Makes setHovering pass the card by, so that moving the pointer over the stack does not stop
    // its departure.
    card->isLeaving = true;
    QPointer<QuickAccessCard> weak(card);
    m_timers.start(card->id(), leaveSeconds, [this, weak] {
        if (weak)
            dismiss(weak, true);
    });
}

// Searches are filed under the library item when there is one, so a new card made for the same
// capture finds the earlier outcome. A card without an item uses its own id.
QUuid QuickAccessStackController::searchID(const QuickAccessCard *card)
{
    return card->item() ? card->item()->id : card->id();
}

std::optional<QuickSearchButton::Outcome> QuickAccessStackController::searchOutcome(const QuickAccessCard *card) const
{
    if (!card || !m_environment.search)
        return std::nullopt;
    const std::optional<ScreenshotSearchController::Outcome> outcome = m_environment.search->outcome(searchID(card));
    if (!outcome)
        return std::nullopt;
    return QuickSearchButton::Outcome { outcome->message, outcome->shortText };
}

// Starts a web search for the card's picture, or stops the one that is running. While it runs the
// searching flag holds back both the closing wait and the keyboard; finish undoes this in either
// case, whether the search ended or did not start.
void QuickAccessStackController::search(QuickAccessCard *card)
{
    // A movie or a GIF has no one picture to search.
    if (card->isRecording())
        return;
    ScreenshotSearchController *searches = m_environment.search;
    const QUuid id = searchID(card);
    // The same button stops the card's running search; the search's end clears the flag.
    if (card->isSearching()) {
        if (searches)
            searches->cancel(id);
        return;
    }
    // The card stays while it is searched.
    cancelTimer(card);
    card->setSearching(true);
    QPointer<QuickAccessStackController> self(this);
    QPointer<QuickAccessCard> weak(card);
    const auto finish = [self, weak] {
        if (!weak)
            return;
        // The flag must fall first: startTimer refuses a card that is searching, and takeKeyboard
        // refuses while one in the stack is.
        weak->setSearching(false);
        // A card that has left the stack meanwhile gets no new wait.
        if (self && self->m_model.cards().contains(weak.data()))
            self->startTimer(weak);
        // The stack's keys come back to a pointer still over it.
        if (self && self->m_model.hovering())
            self->takeKeyboard(true, false);
    };
    bool started = false;
    if (card->item() && card->isEditing()) {
        // An open editor searches what it shows, the edits included.
        started = m_presenting.searchScreenshot(*card->item(), finish);
    } else if (searches) {
        // The card's panel is where the search's own panel comes up.
        QWidget *place = nullptr;
        // The search's panel is placed by the card's own view; if the view has none for this card,
        // the whole stack panel serves.
        if (QuickAccessStackView *view = stackView())
            place = view->cardView(card->id());
        if (!place)
            place = panel();
        started = searches->search(card->image(), place, id, finish);
    }
    if (!started) {
        // No search will call back, so the flag and the wait are put right here; otherwise the
        // card would stay marked as searching.
        finish();
        return;
    }
    // The search's panel has the keyboard now: Escape closes it and Space types, while the pointer
    // still rests on the card. The grabs go; a panel that took the keyboard itself keeps the order it has.
    if (m_keys)
        m_keys->release();
}

void QuickAccessStackController::tickCopy(QuickAccessCard *card)
{
    // The tick has its own set of timers, apart from the closing waits, so copying does not change
    // how long the card stays.
    card->setTick(QuickAccessAction::copy);
    QPointer<QuickAccessCard> weak(card);
    m_ticks.start(card->id(), tickSeconds, [weak] {
        if (weak)
            weak->setTick(std::nullopt);
    });
}

void QuickAccessStackController::cancelTick(QuickAccessCard *card)
{
    m_ticks.cancel(card->id());
}

// Closing

void QuickAccessStackController::cancelTimer(QuickAccessCard *card)
{
    m_timers.cancel(card->id());
}

bool QuickAccessStackController::hasTimer(const QuickAccessCard *card) const
{
    return card && m_timers.has(card->id());
}

bool QuickAccessStackController::previewShows(const QuickAccessCard *card) const
{
    return m_environment.preview && m_environment.preview->isShowing(card->id());
}

// Starts the card's closing wait from the full time, dropping what was left of an earlier one. It
// may be called freely, because it declines by itself whenever something still holds the card;
// whatever ends that hold must call it again.
void QuickAccessStackController::startTimer(QuickAccessCard *card)
{
    cancelTimer(card);
    const QuickAccessSettings settings(m_preferences.completeView());
    if (!settings.autoClose || card->isEditing() || card->isSearching() || m_model.hovering() || previewShows(card))
        return;
    QPointer<QuickAccessCard> weak(card);
    // Read when the wait starts, so a changed close action applies from the card's next wait.
    const bool saves = settings.closeAction == QuickAccessCloseAction::saveAndClose;
    m_timers.start(card->id(), settings.closeAfter, [this, weak, saves] {
        if (!weak)
            return;
        if (saves)
            m_files.saveQuietly(weak);
        dismiss(weak, true);
    });
}

// Takes a card out of the stack along with its search, wait, tick and preview. With remember it
// becomes the single last closed card; without it, it is deleted.
void QuickAccessStackController::dismiss(QuickAccessCard *card, bool remember)
{
    if (!card)
        return;
    if (m_environment.coachTips)
        m_environment.coachTips->dismiss(CoachTip::quickAccess);
    // A card that goes takes its web search with it.
    if (card->isSearching() && m_environment.search)
        m_environment.search->cancel(searchID(card));
    cancelTimer(card);
    if (previewShows(card))
        m_environment.preview->close();
    QList<QuickAccessCard *> cards = m_model.cards();
    // The card may have left already, for instance when a late callback dismisses it a second
    // time; nothing below may then run, or it would be remembered or deleted twice.
    if (!cards.contains(card))
        return;
    if (remember) {
        // One closed card is kept at a time, so the one before it is deleted unless it is back in
        // the stack. The new one gives up its picture, which restoreLast reads from the library
        // again when needed.
        QuickAccessCard *previous = m_lastClosed;
        m_lastClosed = card;
        card->releaseImage();
        if (previous && previous != card && !cards.contains(previous))
            previous->deleteLater();
    }
    cards.removeAll(card);
    cancelTick(card);
    m_model.setCards(cards);
    if (!remember && card != m_lastClosed)
        card->deleteLater();
    if (!cards.isEmpty())
        return;
    // The stack is empty and its panel is about to go, so the pointer state is reset by hand. Left
    // over, it would make startTimer refuse the next card's wait.
    m_model.setHovering(false);
    m_model.setHoveredCard(std::nullopt);
    m_cardsUnderPointer.clear();
    takeKeyboard(false, true);
    m_stack.removeSoon();
}

void QuickAccessStackController::closeAll()
{
    // Works on a copy, as dismiss replaces the model's list. The cards go from front to back, so
    // with C, B, A in the stack it is A, the last one, that restoreLast brings back.
    const QList<QuickAccessCard *> cards = m_model.cards();
    for (QuickAccessCard *card : cards)
        dismiss(card, true);
}

QScreen *QuickAccessStackController::stackScreen() const
{
    return m_stack.screen();
}

QScreen *QuickAccessStackController::restoreScreen() const
{
    // A returning card joins the stack where it stands; with no stack it comes up on the pointer's
    // screen, and failing that on the primary one.
    if (!m_model.cards().isEmpty()) {
        if (QScreen *screen = stackScreen())
            return screen;
    }
    if (QScreen *screen = ScreenHelpers::pointerScreen())
        return screen;
    return QGuiApplication::primaryScreen();
}

void QuickAccessStackController::toggleHidden()
{
    const auto starting = [this](bool hiding) {
        // The first callback runs as the change starts and stops the waits, so that no card closes
        // in the middle of it; the second starts them again with their full time.
        if (hiding && m_environment.preview)
            m_environment.preview->close();
        for (QuickAccessCard *card : m_model.cards())
            cancelTimer(card);
    };
    QPointer<QuickAccessStackController> self(this);
    m_stack.toggleHidden(starting, [self] {
        if (!self)
            return;
        for (QuickAccessCard *card : self->m_model.cards())
            self->startTimer(card);
    });
}

void QuickAccessStackController::saveAll(std::function<void(const std::optional<Saved> &)> done)
{
    const QList<QuickAccessCard *> cards = m_model.cards();
    if (cards.isEmpty()) {
        done(std::nullopt);
        return;
    }
    // The failures share one alert. Of three cards with one failure, the two written ones are
    // dismissed, the third stays, and done gets a count of 2; with none written it gets nothing.
    m_files.saveAll(cards, this, [this, done = std::move(done)](const CardFiles::Saved &saved) {
        if (!saved.failures.isEmpty()) {
            Q_EMIT alertWanted(QStringLiteral("Lumatrope couldn't finish"),
                QStringLiteral("Lumatrope could not save to ") + QDir(saved.folder).dirName() + QStringLiteral(".\n\n")
                    + saved.failures.join(QLatin1Char('\n')));
        }
        // Cards whose capture did not reach the folder stay, so that nothing is lost; a card closed
        // meanwhile stays closed.
        for (const QPointer<QuickAccessCard> &card : saved.written) {
            if (card)
                dismiss(card, true);
        }
        // Counts files written, including those whose card has gone meanwhile.
        const int written = int(saved.written.size());
        done(written == 0 ? std::nullopt : std::optional<Saved>(Saved { written, saved.folder }));
    });
}

// Brings back the last closed card, or else the newest capture without one. True means that a card
// is on its way, not that it is there: the reading may still fail.
bool QuickAccessStackController::restoreLast()
{
    // One card comes back at a time: a second Bring Back while its picture is read brings no other.
    if (m_returning)
        return true;
    const QList<QuickAccessCard *> cards = m_model.cards();
    // Picks out a still whose picture was released. Recordings, cards that still hold their
    // picture and cards without a library item are handled further down with no reading.
    if (m_lastClosed && !cards.contains(m_lastClosed.data()) && !m_lastClosed->isRecording() && m_lastClosed->item()
        && !m_lastClosed->holdsImage()) {
        // Its picture went as it closed: it is read again from the library, and the card comes once it
        // is. When the file has gone the card goes too, and the newest capture without a card comes
        // back instead.
        const QString path = m_records.filePath(*m_lastClosed->item());
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            m_returning = m_lastClosed;
            readPicture(path, [this, card = m_returning](const QImage &image) {
                m_returning = nullptr;
                // A card trashed, or pushed out by a later close, meanwhile stays gone.
                if (!card)
                    return;
                if (image.isNull()) {
                    // Another card may have been closed while the file was read; that one must
                    // stay remembered, so the pointer is cleared only if it still names this card.
                    if (m_lastClosed == card)
                        m_lastClosed = nullptr;
                    card->deleteLater();
                    bringBackNewest();
                    return;
                }
                card->setImage(image);
                bringBack(card);
            });
            return true;
        }
        // The file has gone, so the card can no longer show its picture. It is dropped, and
        // control falls through to the newest capture.
        m_lastClosed->deleteLater();
        m_lastClosed = nullptr;
    }
    if (m_lastClosed && !cards.contains(m_lastClosed.data())) {
        bringBack(m_lastClosed);
        return true;
    }
    return bringBackNewest();
}

void QuickAccessStackController::bringBack(QuickAccessCard *card)
{
    // Once back in the stack the card is an ordinary one. If it were still the last closed card,
    // dismiss would not delete it when it is trashed.
    if (m_lastClosed == card)
        m_lastClosed = nullptr;
    // A card that left after saving still carries its leaving mark, tick and status line; they
    // would show again, and the mark would make setHovering ignore it.
    card->isLeaving = false;
    cancelTick(card);
    card->setTick(std::nullopt);
    card->setStatus(std::nullopt);
    show(card, restoreScreen(), QuickAccessArrival::slide, false);
}

bool QuickAccessStackController::bringBackNewest()
{
    // Items whose cards are on their way count as shown.
    QSet<QUuid> shown = m_restoring;
    for (QuickAccessCard *card : m_model.cards()) {
        if (card->item())
            shown.insert(card->item()->id);
    }
    const LibraryResult<QList<LibraryItem>> records = m_records.records();
    if (!records)
        return false;
    // Takes the first record without a card, which relies on the library listing the newest first.
    for (const LibraryItem &record : records.value()) {
        if (shown.contains(record.id))
            continue;
        QPointer<QuickAccessStackController> self(this);
        // The work waits for the next turn of the event loop, with the record copied, so the
        // caller gets its answer before a card appears.
        QTimer::singleShot(0, this, [self, record] {
            if (self)
                self->restore(record);
        });
        return true;
    }
    return false;
}

// Finds the card that shows this capture and brings it to the front, showing a hidden stack first.
// False tells the caller that a card has to be made.
bool QuickAccessStackController::bringForward(const QUuid &id)
{
    for (QuickAccessCard *card : m_model.cards()) {
        if (card->item() && card->item()->id == id) {
            if (m_stack.isOutOfSight())
                toggleHidden();
            bringToFront(card);
            return true;
        }
    }
    return false;
}

void QuickAccessStackController::readPicture(const QString &path, std::function<void(const QImage &)> then)
{
    // Counts the pictures being read; it goes up here and comes down in the callback, before the
    // result is used.
    ++m_reads;
    // A 4K PNG takes the decoder a tenth of a second or more: only the picture comes back to this
    // thread, and only while the controller is there to take it.
    const auto read = [read = m_environment.readImage, path] { return read ? read(path) : QImage(); };
    whenReady(QtConcurrent::run(read), this, [this, then = std::move(then)](const QImage &image) {
        --m_reads;
        then(image);
    });
}

// Makes a card for a capture from the library, unless one is in the stack already. A still is read
// in the background and then shown; a recording needs a first frame and its media information,
// fetched one after the other.
void QuickAccessStackController::restore(const LibraryItem &item)
{
    if (bringForward(item.id))
        return;
    if (item.kind == LibraryMediaKind::image) {
        // Its picture is being read already: one card comes.
        if (m_restoring.contains(item.id))
            return;
        // Noted before the reading starts and removed as it ends, whatever the result, so that
        // bringBackNewest skips this capture and a second restore does not make a second card.
        m_restoring.insert(item.id);
        readPicture(m_records.filePath(item), [this, item](const QImage &image) {
            m_restoring.remove(item.id);
            if (image.isNull()) {
                Q_EMIT alertWanted(QStringLiteral("Lumatrope couldn't finish"),
                    QStringLiteral("Lumatrope could not open this capture."));
                return;
            }
            // Its last closed card may have come back meanwhile.
            if (bringForward(item.id))
                return;
            QScreen *screen = restoreScreen();
            // The card's size is in points of the screen it will appear on: 2880 pixels at a ratio
            // of 2 make 1440 points, and without a screen a pixel counts as a point.
            const qreal scale = screen ? screen->devicePixelRatio() : 1;
            show(new QuickAccessCard(
                     image, item, QSizeF(image.width() / scale, image.height() / scale), std::nullopt, this),
                screen, QuickAccessArrival::slide, false);
        });
        return;
    }
    Thumbnails *thumbnails = m_environment.thumbnails;
    const QString path = m_files.recordingPath(item);
    // A recording's card is built from its thumbnail, so without the service or the file nothing
    // comes.
    if (!thumbnails || path.isEmpty())
        return;
    const QuickAccessSettings settings(m_preferences.completeView());
    const double width = QuickAccessLayout(settings.size).width;
    // Two pixels per point of card width, rounded up to a multiple of 128 and held to 2048. A
    // width of 200 gives 400 / 128 = 3.125, so 4 steps or 512 pixels; a width of 1100 would give
    // 2304 and is cut to 2048.
    const int pixels = std::min(2048, int(std::ceil(2 * width / 128)) * 128);
    QPointer<QuickAccessStackController> self(this);
    QPointer<Thumbnails> service(thumbnails);
    // The two answers come one after the other, and the controller or the service may be gone by
    // either, so both are checked. A missing frame ends the matter without an alert.
    whenReady(thumbnails->image(path, item.kind, pixels), this, [self, service, item, path](const QImage &frame) {
        if (!self || !service || frame.isNull())
            return;
        whenReady(service->info(item, path), self.data(), [self, item, frame](const LibraryMediaInfo &info) {
            if (!self)
                return;
            // An unknown duration is passed on as 0.
            auto *card = new QuickAccessCard(item, frame, info.duration.value_or(0), std::nullopt, self);
            self->show(card, self->restoreScreen(), QuickAccessArrival::slide, false);
        });
    });
}
