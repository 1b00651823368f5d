#pragma once

#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/QuickAccess/CardButtons.h"
#include "Framewright/QuickAccess/CardFiles.h"
#include "Framewright/QuickAccess/CardTimers.h"
#include "Framewright/QuickAccess/QuickAccessAction.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessDrag.h"
#include "Framewright/QuickAccess/QuickAccessModel.h"
#include "Framewright/QuickAccess/ShutterFlight.h"
#include "Framewright/QuickAccess/ShutterFlights.h"
#include "Framewright/QuickAccess/StackPanel.h"
#include "Framewright/Services/LibraryChanges.h"
#include "Framewright/Services/LibraryCopying.h"
#include "Framewright/Services/LibraryEditing.h"
#include "Framewright/Services/LibraryExporting.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryPresenting.h"
#include "Framewright/Services/LibraryRecords.h"
#include "Framewright/Services/QuickAccessController.h"
#include "FramewrightCore/Imaging/ImageFormat.h"
#include "FramewrightCore/Library/LibraryItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class CapturePlatform;
class CapturePreview;
class CoachTips;
class NoticeClock;
class PreferencesStore;
class QScreen;
class QuickAccessRecordingPlayer;
class QuickAccessStackView;
class StackHotKeys;
class ScreenshotSearchController;
class Thumbnails;

// The one owner of the quick-access stack: it takes new cards to the front of the stack, keeps the
// floating panel that shows them on the screen where the user works, follows the settings, runs the
// card actions, closes cards by themselves after the chosen delay, hides, saves and brings back cards,
// and flies a fresh capture into its card. Cards are children of the controller; the model only
// points at them. Every delay runs on the given clock, so tests drive time. GUI thread only.
class QuickAccessStackController : public QObject, public QuickAccessController, public QuickAccessPresenter
{
    Q_OBJECT

public:
    // What the cards use of the library.
    using Library = LibraryFacets<LibraryRecords, LibraryExporting, LibraryCopying, LibraryEditing, LibraryChanges,
        LibraryPresenting>;

    struct Environment
    {
        NoticeClock *clock = nullptr; // every delay; required
        // The modifiers held at this moment (read from the keyboard when an action runs).
        std::function<Qt::KeyboardModifiers()> heldModifiers;
        // Decodes a capture's stored file for a card that comes back; null when it cannot be read.
        // Called away from the GUI thread.
        std::function<QImage(const QString &path)> readImage;
        // Opens a movie or GIF in the media viewer, playing at once; without it the library opens it
        // paused.
        QuickAccessRecordingPlayer *recordingPlayer = nullptr;
        CapturePreview *preview = nullptr; // the large preview; none in tests that do not need it
        Thumbnails *thumbnails = nullptr; // first frames of restored recordings
        CoachTips *coachTips = nullptr; // the tip over the first card a user sees; none in tests
        // The program's one web search of captures; without it Search this starts nothing.
        QPointer<ScreenshotSearchController> search;
        // Space and Escape are taken as hot keys of the platform while the stack is hovered, so the
        // user's window keeps the focus; without them the panel takes the focus.
        bool grabKeys = false;
        // The platform whose hot keys those are and whose fences pace the flights' frames: required
        // with either.
        CapturePlatform *platform = nullptr;
        // The shutter flight's window; off in tests, where the flight still keeps its timeline.
        bool flightWindow = true;
        // With the real picture reader and the modifiers read from the keyboard.
        static Environment standard(NoticeClock *clock);
    };

    QuickAccessStackController(
        Library library, const PreferencesStore &preferences, Environment environment, QObject *parent = nullptr);
    ~QuickAccessStackController() override;

    // The presenter, as the delivery uses it.
    void playShutter(
        const QImage &image, const QRectF &fromGlobal, quint32 displayID, std::function<void()> landed) override;
    void show(const PresentedCard &card, quint32 displayID, CardArrival arrival, bool highlight) override;
    void showRecording(const PresentedRecording &card, quint32 displayID) override;

    // The shell's commands.
    void closeAll() override;
    bool restoreLast() override;
    void saveAll(std::function<void(const std::optional<Saved> &)> done) override;
    void toggleHidden() override;

    // Puts the card (owned from now on) at the front of the stack on the screen.
    void show(QuickAccessCard *card, QScreen *screen, QuickAccessArrival arrival, bool highlight);
    // Brings a library item back as a card, or its card to the front.
    void restore(const LibraryItem &item);

    // Runs one action of a card.
    void perform(QuickAccessAction action, QuickAccessCard *card);
    void dismiss(QuickAccessCard *card, bool remember);
    void startTimer(QuickAccessCard *card);
    bool hasTimer(const QuickAccessCard *card) const;

    // Pointer and keys.
    void setHovering(bool hovering);
    void setHoveredCard(const QUuid &id, bool hovering);
    // Space and Escape without modifiers; whether the key was handled.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void preview(QuickAccessCard *card);

    // The card's place on screen as drawn now, in Qt's desktop coordinates.
    std::optional<QRectF> screenFrame(const QuickAccessCard *card) const;
    // The file a drag of the card carries, made on the library's writer: done gets an empty URL when
    // there is none.
    void prepareDragFile(const QuickAccessCard *card, std::function<void(const QUrl &)> done);
    // A drag of every card, their files made on the library's writer; nothing when there are fewer
    // than two cards.
    void prepareDragOfAllCards(std::function<void(const std::optional<QuickAccessGroupDrag> &)> done);
    // The identifier a card's web search runs under: its library item's, else the card's own.
    static QUuid searchID(const QuickAccessCard *card);
    // How the last web search of the card's capture ended, while that is still shown.
    std::optional<QuickSearchButton::Outcome> searchOutcome(const QuickAccessCard *card) const;

    // The panel's frame on a screen, in Qt's desktop coordinates.
    QRectF panelFrame(const QScreen *screen) const;
    QuickAccessModel &model() { return m_model; }
    HUDPanel *panel() const { return m_stack.panel(); }
    QuickAccessStackView *stackView() const;
    QuickAccessCard *lastClosed() const { return m_lastClosed; }
    bool isHidden() const { return m_stack.isHidden(); }
    // Pictures being read for cards that come back (tests).
    int picturesBeingRead() const { return m_reads; }
    // The flights under way (tests).
    int flightsInFlight() const { return m_flights.inFlight(); }
    static constexpr double spareFlightSeconds = ShutterFlights::spareSeconds;
    static constexpr int spareFlightsKept = ShutterFlights::sparesKept;
    // Those windows, hidden, oldest first (tests).
    QList<ShutterFlight *> spareFlights() const;

Q_SIGNALS:
    // A card action has run (tests and assistive announcements: "Copied").
    void announced(const QString &text);
    // The outcome of a web search was set or cleared: the cards word their search buttons again.
    void searchOutcomeChanged();
    // A card's capture was saved to this file: the program says so.
    void savedNoticeWanted(const QString &path);
    // A warning alert: the message and its informative text.
    void alertWanted(const QString &message, const QString &informative);
    // A card's capture went to the trash: the Delete sound plays.
    void deleteSoundWanted();

private:
    void applySettings();
    void settingsChanged();
    HUDPanel *makePanel();
    void watchPointer();
    void captureChanged(const LibraryItem &item, const QImage &image);
    void updateEditing();
    void bringToFront(QuickAccessCard *card);
    void takeKeyboard(bool take, bool previewClosed);
    void cancelTimer(QuickAccessCard *card);
    void cancelTick(QuickAccessCard *card);
    void tickCopy(QuickAccessCard *card);
    void save(QuickAccessCard *card);
    // A card's capture reached the file: the notice, and the card shows it and leaves, if still here.
    void saved(QuickAccessCard *card, const QString &path);
    void search(QuickAccessCard *card);
    void forget(QuickAccessCard *card);
    bool previewShows(const QuickAccessCard *card) const;
    // Whether a click or a drop asks for the other behaviour: Alt, as on the other platform's Option,
    // or Ctrl where Ctrl means nothing else, since window managers keep Alt with the mouse for
    // themselves.
    bool alternativeHeld(bool ctrlToo) const;
    // A closed card comes back as it was.
    void bringBack(QuickAccessCard *card);
    // Brings back the newest capture of the library without a card; false when every one has one.
    bool bringBackNewest();
    // Brings the card of the item to the front, and the stack into sight; false when it has none.
    bool bringForward(const QUuid &id);
    // Reads a stored picture away from the GUI thread; `then` runs here with it, null when it could
    // not be read, unless the controller has gone.
    void readPicture(const QString &path, std::function<void(const QImage &)> then);
    QScreen *stackScreen() const;
    QScreen *restoreScreen() const;

    LibraryRecords &m_records;
    LibraryExporting &m_exporting;
    LibraryCopying &m_copying;
    LibraryEditing &m_editing;
    LibraryChanges &m_changes;
    LibraryPresenting &m_presenting;
    const PreferencesStore &m_preferences;
    Environment m_environment;
    QuickAccessModel m_model;
    CardFiles m_files;
    CardTimers m_timers; // each card's close
    CardTimers m_ticks; // each card's copy tick
    ShutterFlights m_flights;
    StackPanel m_stack;
    QSet<QUuid> m_cardsUnderPointer;
    QPointer<QuickAccessCard> m_lastClosed;
    QPointer<QuickAccessCard> m_returning; // the closed card whose picture is read to bring it back
    QSet<QUuid> m_restoring; // library items whose pictures are read to come back as cards
    int m_reads = 0;
    std::optional<quint32> m_focusBefore; // the window that had the keyboard before the panel took it
    QPointer<StackHotKeys> m_keys; // none when the panel takes the keyboard
};
