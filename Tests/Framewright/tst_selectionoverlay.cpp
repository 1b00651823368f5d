/*
 * Drives the selection overlay through its controller with synthetic pointer and key events, and
 * checks the answers handed to the callbacks. `init` rebuilds isolated preferences, display stills
 * and the controller before a case, and `cleanup` takes them down in dependency order. A case
 * starts a selection, waits in the event loop until `view()` is no longer null, then acts on that
 * view. The stills come from a source inside the fixture, as a finished future or as one the case
 * completes itself. Answered regions count y downward from the top like widget positions, whereas
 * the view's own rectangles count y upward from the bottom, so expectations convert between the
 * two.
 */
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Selection/LoupeView.h"
#include "Framewright/Selection/OverlaySelectionController.h"
#include "Framewright/Selection/SelectionAccessories.h"
#include "Framewright/Selection/SelectionRecordBar.h"
#include "Framewright/Selection/SelectionView.h"
#include "Framewright/Selection/SelectionWindow.h"
#include "Framewright/Services/DisplayStills.h"
#include "FramewrightCore/GeometryComparison.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Screens/ScreenList.h"
#include "Support/CardPicture.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/PatternWindow.h"

#include <QApplication>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Lets the enums travel as columns of the data tables, whose values are stored and fetched by
// meta-type.
Q_DECLARE_METATYPE(SelectionMode)
Q_DECLARE_METATYPE(RecordingFormat)

namespace {

// Keeps the three actions the overlay hands over, so that a case can fire them as if the user had
// used the bar, and records what the overlay reports back. The actions are empty until `makeBar`
// has run, so a case must wait for the view before calling one.
class FakeRecordBar : public SelectionRecordBar
{
public:
    QSizeF size;
    // Reports are collected rather than overwritten, so an empty list proves that the overlay
    // never reported an area.
    QList<QRectF> areas;
    std::function<void(RecordingFormat)> record;
    std::function<void(QSizeF)> resize;
    std::function<void()> fill;

    QWidget *makeBar(std::function<void(RecordingFormat)> recordAction, std::function<void(QSizeF)> resizeAction,
        std::function<void()> fillDisplay) override
    {
        record = std::move(recordAction);
        resize = std::move(resizeAction);
        fill = std::move(fillDisplay);
        // Handed out without a parent and not remembered here; the caller decides where it lives.
        auto *bar = new QPushButton(QStringLiteral("Record"));
        // A fixed size keeps the overlay's layout independent of the font and style of the
        // machine.
        bar->setFixedSize(200, 40);
        return bar;
    }
    QSizeF areaSize() const override { return size; }
    void setAreaSize(const QSizeF &areaSize) override { size = areaSize; }
    void areaChanged(const QRectF &globalArea) override { areas.append(globalArea); }
};

} // namespace

// The selection overlay on the offscreen platform: the controller's exchange with a flow, and the
// view's pointer, keyboard and drawing rules, with stills made up by the test.
class SelectionOverlayTest : public QObject
{
    Q_OBJECT

private:
    // The controller is built on a reference to the preferences, whose file lies in the isolated
    // environment. Members die in reverse order, so this order of declaration ends the controller
    // first, just as `cleanup` does.
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<OverlaySelectionController> m_controller;
    // One image for each display ID, read at the moment stills are requested. A case that wants
    // other pictures must change them before it opens a selection.
    QHash<quint32, QImage> m_stills;
    int m_stillRequests = 0;
    // Shared, so that a case can keep its own hold on a promise, clear this member for the next
    // request and still finish the earlier one.
    std::shared_ptr<QPromise<QHash<quint32, QImage>>> m_pending; // when set, stills wait for the test

    // The stills the test laid out, counted; they wait for the test while `m_pending` is set.
    struct StillSource : DisplayStills
    {
        // Read anew at each request, so what `init` or a case changes in the fixture takes effect
        // without rebuilding the source.
        SelectionOverlayTest &test;
        explicit StillSource(SelectionOverlayTest &owner) : test(owner) { }
        // The list of wanted displays is ignored and the whole table answered, which suffices
        // because `init` fills it from the current screens.
        QFuture<QHash<quint32, QImage>> stills(const QList<quint32> &) override
        {
            // Counted before the branch, so a request that is left waiting counts too.
            ++test.m_stillRequests;
            if (test.m_pending)
                return test.m_pending->future();
            return QtFuture::makeReadyFuture(test.m_stills);
        }
    } m_stillSource { *this };

    // Takes the first screen, so at least one must exist; `first()` may not be called on an empty
    // list.
    quint32 displayID() const { return ScreenList::current().first().displayID; }
    // Null while no window is up, which is why the cases poll it with `QTRY_VERIFY`. A new
    // selection brings new windows, so a pointer kept from before must not be used after that.
    SelectionView *view() const
    {
        return m_controller->windows().isEmpty() ? nullptr : m_controller->windows().first()->selectionView();
    }

    // Moves to the start before pressing and passes the midpoint while the button is held, so the
    // view sees real movement before the end point: from (100, 100) to (200, 150) it goes by way
    // of (150, 125). The modifiers go with the press and the release only, as `QTest::mouseMove`
    // takes none.
    void drag(QWidget *target, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseMove(target, from);
        QTest::mousePress(target, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(target, (from + to) / 2);
        QTest::mouseMove(target, to);
        QTest::mouseRelease(target, Qt::LeftButton, modifiers, to);
    }

    // Every display's still shows a card on a plain page; answers the card in view pixels.
    QRect useCardStills()
    {
        // `QRect` counts its last pixel as inside, so `right()` is 359 and `bottom()` is 239. The
        // trim case builds its end point from that corner.
        const QRect card(120, 80, 240, 160);
        // Each picture is made at the size of the still it replaces, so it still covers its
        // screen. Call this before opening a selection, or the view will already hold the pattern.
        for (auto it = m_stills.begin(); it != m_stills.end(); ++it)
            it.value() = CardPicture::picture(it.value().size(), card);
        return card;
    }

    // A rectangle of the view's widget space in overlay points.
    static QRectF overlayRect(const QWidget *view, const QRectF &widgetRect)
    {
        // Flips y and measures to the lower edge: in a view 600 high, a rectangle at y 80 with
        // height 160 becomes y 360, since 600 - 80 - 160 = 360. Applying it twice gives the first
        // rectangle back.
        return QRectF(widgetRect.x(), view->height() - widgetRect.y() - widgetRect.height(), widgetRect.width(),
            widgetRect.height());
    }

    // Opens a selection and answers the region (or its absence) through the returned slot.
    std::shared_ptr<std::optional<std::optional<CaptureRegion>>> open(SelectionMode mode)
    {
        // The outer optional says whether the callback has run, the inner one whether it brought a
        // region; a cancelled selection is thus a filled outer with an empty inner. The callback
        // shares ownership, so one that runs after the case has returned, for instance during
        // `cleanup`, still writes to live memory.
        auto answer = std::make_shared<std::optional<std::optional<CaptureRegion>>>();
        // The `false` leaves snapping to the setting and the `{}` supplies no accessory. Cases
        // that need either call `select` themselves.
        m_controller->select(mode, false, {}, [answer](std::optional<CaptureRegion> region) { *answer = region; });
        return answer;
    }

private Q_SLOTS:
    void init()
    {
        // A key event of an earlier case leaves Qt's record of the held modifiers behind (a release of
        // Ctrl carries Ctrl, as on X11); a view reads that record when it opens.
        QWidget neutral;
        // Sent without modifiers, which overwrites the held modifiers Qt remembers.
        QTest::keyRelease(&neutral, Qt::Key_Shift);
        // Makes a leftover modifier fail here instead of as a puzzling hint or snapping state
        // later in the case.
        QCOMPARE(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        // Needed before the controller reads a setting, so that a case has to store only what
        // differs from the defaults.
        FramewrightDefaults::registerDefaults(*m_preferences);
        m_stills.clear();
        // The stills have the screen's size in points, so at scale 1 a region's coordinates index
        // the image directly. The freeze case relies on this when it cuts its expected piece out
        // of the still.
        for (const ScreenDescription &screen : ScreenList::current())
            m_stills.insert(screen.displayID, PatternWindow::pattern(screen.geometry.size()));
        m_stillRequests = 0;
        // A promise left over from an earlier case would make the next selection wait forever for
        // its stills.
        m_pending.reset();
        m_controller
            = std::make_unique<OverlaySelectionController>(m_stillSource, *m_preferences, CapturePlatform::session());
    }

    void cleanup()
    {
        // The controller goes first because it works on the preferences, and the environment last
        // because it holds their file.
        m_controller.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void dragReportsTheRegionAfterTheWindowsClose()
    {
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        QVERIFY(m_controller->isSelecting());
        SelectionWindow *window = m_controller->windows().first();
        // The window has to cover the screen's full geometry, because the expected regions use
        // widget positions as screen positions.
        QCOMPARE(window->geometry(), ScreenList::current().first().geometry);
        QVERIFY(window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
        QVERIFY(!view()->frozen().isNull());
        // The answer counts y from the top as the widget does, so no flip is needed: (100, 100) to
        // (200, 150) gives origin (100, 100) and size 100 × 50.
        drag(view(), QPoint(100, 100), QPoint(200, 150));
        // The release animation runs, then the windows close; the region follows 0.06 s later.
        QTRY_VERIFY(answer->has_value());
        QVERIFY(m_controller->windows().isEmpty());
        QVERIFY(answer->value().has_value());
        QCOMPARE(answer->value()->displayID, displayID());
        COMPARE_RECT(answer->value()->rect, QRectF(100, 100, 100, 50));
        // Without the freeze setting the flow captures afresh.
        QVERIFY(!m_controller->takeFrozenCapture(*answer->value()));
    }

    void frozenPieceIsHandedOutOnce_data()
    {
        QTest::addColumn<SelectionMode>("mode");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("capture") << SelectionMode::capture << true;
        QTest::newRow("pin") << SelectionMode::pin << true;
        // The timer row runs with the freeze setting on as well, so it shows that the mode
        // outweighs the setting.
        QTest::newRow("timer never freezes") << SelectionMode::timer << false;
    }

    void frozenPieceIsHandedOutOnce()
    {
        QFETCH(SelectionMode, mode);
        QFETCH(bool, frozen);
        m_preferences->set(QStringLiteral("screenshotFreezeScreen"), true);
        auto answer = open(mode);
        QTRY_VERIFY(view());
        drag(view(), QPoint(30, 40), QPoint(130, 90));
        QTRY_VERIFY(answer->has_value() && answer->value());
        // Copied, because the same region has to be presented twice below.
        const CaptureRegion region = *answer->value();
        COMPARE_RECT(region.rect, QRectF(30, 40, 100, 50));
        const std::optional<QImage> piece = m_controller->takeFrozenCapture(region);
        // Whether a piece exists depends on the mode; the region itself is answered in all three
        // rows.
        QCOMPARE(piece.has_value(), frozen);
        if (frozen)
            QVERIFY(samePixels(*piece, m_stills.value(region.displayID).copy(30, 40, 100, 50)));
        // The second request comes back empty in each row: for capture and pin because the first
        // one used the piece up, for the timer because there never was one.
        QVERIFY(!m_controller->takeFrozenCapture(region));
    }

    void aDifferentRegionDiscardsTheFrozenPiece()
    {
        m_preferences->set(QStringLiteral("screenshotFreezeScreen"), true);
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        drag(view(), QPoint(30, 40), QPoint(130, 90));
        QTRY_VERIFY(answer->has_value() && answer->value());
        CaptureRegion other = *answer->value();
        // A shift by one point is enough to make it another region.
        other.rect.translate(1, 0);
        QVERIFY(!m_controller->takeFrozenCapture(other));
        // The right region now gets nothing either. A mismatch throws the piece away instead of
        // keeping it for a later, matching request.
        QVERIFY(!m_controller->takeFrozenCapture(*answer->value()));
    }

    void escapeCancelsAtOnce()
    {
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        QTest::keyClick(view(), Qt::Key_Escape);
        // Checked without waiting: cancelling answers inside the key event, while a taken region
        // first waits for the release animation.
        QVERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
        QVERIFY(m_controller->windows().isEmpty());
        QVERIFY(!m_controller->isSelecting());
    }

    void aClickWithoutDragTakesNothing()
    {
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(300, 300));
        // Snapping is off here, so there is no object under the click that could be taken in place
        // of a drawn area.
        QVERIFY(view()->currentRect().isEmpty());
        QVERIFY(!view()->shutterStarted());
        // The selection stays open after such a click, and the callback has not run.
        QVERIFY(!answer->has_value());
    }

    void aNewRequestReplacesTheRunningOne()
    {
        auto first = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        // Kept only to compare addresses; its window goes away with the first selection, so it
        // must not be dereferenced later.
        SelectionView *firstView = view();
        auto second = open(SelectionMode::pin);
        // The replaced request is answered within the second `select`, and as cancelled, so its
        // caller is never left waiting.
        QVERIFY(first->has_value() && !first->value());
        QTRY_VERIFY(view() && view() != firstView);
        QCOMPARE(view()->mode(), SelectionMode::pin);
        QVERIFY(!second->has_value());
    }

    void stillsOfAReplacedRequestAreDropped()
    {
        m_pending = std::make_shared<QPromise<QHash<quint32, QImage>>>();
        m_pending->start();
        // A second hold on the promise, since the member is cleared before the late result is
        // played.
        auto firstPromise = m_pending;
        auto first = open(SelectionMode::capture);
        QVERIFY(m_controller->isSelecting());
        // The controller already counts as selecting although no window can be shown before the
        // stills arrive.
        QVERIFY(m_controller->windows().isEmpty());
        // From here on the source answers at once, so the second request overtakes the first.
        m_pending.reset();
        auto second = open(SelectionMode::text);
        QVERIFY(first->has_value() && !first->value());
        QTRY_VERIFY(view());
        QCOMPARE(view()->mode(), SelectionMode::text);
        SelectionView *shown = view();
        firstPromise->addResult(m_stills);
        firstPromise->finish();
        // Gives a continuation of the late future the chance to run. Nothing is meant to happen,
        // so there is no condition to poll and a fixed wait has to do.
        QTest::qWait(50);
        QCOMPARE(m_controller->windows().size(), 1);
        // A stale result that got through would show as extra windows above or as a different view
        // here.
        QCOMPARE(view(), shown);
    }

    void stillsWaitForTheHook()
    {
        std::function<void()> proceed;
        // Keeps the continuation instead of running it, which holds the selection at the point
        // just before the stills.
        m_controller->setBeforeStill([&proceed](std::function<void()> go) { proceed = std::move(go); });
        auto answer = open(SelectionMode::capture);
        // The hook is called inside `select`, so no waiting is needed.
        QVERIFY(proceed);
        QCOMPARE(m_stillRequests, 0);
        QVERIFY(m_controller->windows().isEmpty());
        proceed();
        // The request for stills goes out within `proceed()`; only the windows need the event
        // loop.
        QCOMPARE(m_stillRequests, 1);
        QTRY_VERIFY(view());
    }

    void recordingSelectionPreselectsAndConfirmsByKey_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<RecordingFormat>("format");
        QTest::newRow("Return records video") << Qt::KeyboardModifiers() << RecordingFormat::video;
        // A table value must have exactly the column's type, so the single modifier is wrapped in
        // `Qt::KeyboardModifiers`.
        QTest::newRow("Alt+Return records a GIF") << Qt::KeyboardModifiers(Qt::AltModifier) << RecordingFormat::gif;
    }

    void recordingSelectionPreselectsAndConfirmsByKey()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(RecordingFormat, format);
        FakeRecordBar bar;
        std::optional<std::optional<RecordingChoice>> answer;
        m_controller->selectRecording(CaptureRegion(displayID(), QRectF(50, 60, 300, 200)), &bar,
            [&answer](std::optional<RecordingChoice> choice) { answer = choice; });
        QTRY_VERIFY(view());
        // Overlay points: the region's top 60 is 60 below the top of the screen.
        COMPARE_RECT(view()->currentRect(), QRectF(50, view()->height() - 260, 300, 200));
        // The preselected area reaches the bar without any user action, both as a size and as a
        // placed area.
        QCOMPARE(bar.size, QSizeF(300, 200));
        QVERIFY(!bar.areas.isEmpty());
        QVERIFY(view()->confirmBar()->isVisible());
        QVERIFY(!view()->readout()->isVisible()); // the record bar shows the size itself
        QCOMPARE(view()->hintTitle(), QStringLiteral("Adjust the area, then"));
        QTest::keyClick(view(), Qt::Key_Return, modifiers);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(answer->has_value());
        COMPARE_RECT(answer->value().region.rect, QRectF(50, 60, 300, 200));
        // The modifier held with Return picks the format; the region is the same in both rows.
        QCOMPARE(answer->value().format, format);
        QVERIFY(answer->value().barFrame.has_value());
    }

    void recordBarActionsResizeAndFill()
    {
        FakeRecordBar bar;
        m_controller->selectRecording(std::nullopt, &bar, [](std::optional<RecordingChoice>) {});
        QTRY_VERIFY(view());
        QVERIFY(view()->currentRect().isEmpty());
        QVERIFY(!view()->confirmBar()->isVisible());
        drag(view(), QPoint(100, 100), QPoint(300, 200));
        QVERIFY(!view()->shutterStarted()); // record mode waits for the confirmation
        QVERIFY(view()->confirmBar()->isVisible());
        // Resizing keeps the centre. The drawn area spans x 100 to 300 and y 100 to 200 in the
        // widget, with its centre at (200, 150); 100 × 50 around it spans x 150 to 250 and y 125
        // to 175, and the lower edge at 175 becomes overlay y `height - 175`.
        bar.resize(QSizeF(100, 50));
        COMPARE_RECT(view()->currentRect(), QRectF(150, view()->height() - 175, 100, 50));
        bar.fill();
        COMPARE_RECT(view()->currentRect(), QRectF(0, 0, view()->width(), view()->height()));
    }

    void fTakesTheWholeScreenOnlyInRecordModeWithoutModifiers()
    {
        FakeRecordBar bar;
        m_controller->selectRecording(std::nullopt, &bar, [](std::optional<RecordingChoice>) {});
        QTRY_VERIFY(view());
        // With Shift held the key must do nothing, so the area stays empty until the plain key
        // below.
        QTest::keyClick(view(), Qt::Key_F, Qt::ShiftModifier);
        QVERIFY(view()->currentRect().isEmpty());
        QTest::keyClick(view(), Qt::Key_F);
        COMPARE_RECT(view()->currentRect(), QRectF(0, 0, view()->width(), view()->height()));
        // Ends the record selection first, so that the wait below can only be satisfied by the
        // view of the new one.
        m_controller->finish(std::nullopt);

        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        QTest::keyClick(view(), Qt::Key_F);
        QVERIFY(view()->currentRect().isEmpty());
    }

    void arrowsNudgeInsideTheScreen()
    {
        FakeRecordBar bar;
        m_controller->selectRecording(
            CaptureRegion(displayID(), QRectF(0, 0, 100, 100)), &bar, [](std::optional<RecordingChoice>) {});
        QTRY_VERIFY(view());
        // The region starts at the top of the screen and is 100 high, so in upward coordinates its
        // lower edge lies at `height - 100`.
        const qreal top = view()->height() - 100;
        // An arrow moves by 1 point, with Shift by 10.
        QTest::keyClick(view(), Qt::Key_Right, Qt::ShiftModifier);
        COMPARE_RECT(view()->currentRect(), QRectF(10, top, 100, 100));
        QTest::keyClick(view(), Qt::Key_Up); // already at the top edge
        COMPARE_RECT(view()->currentRect(), QRectF(10, top, 100, 100));
        // Down lowers y, because overlay points count upward.
        QTest::keyClick(view(), Qt::Key_Down);
        COMPARE_RECT(view()->currentRect(), QRectF(10, top - 1, 100, 100));
        // Three steps of 10 from x 10 would end at -20; the move stops at the screen's edge with
        // the size unchanged.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view(), Qt::Key_Left, Qt::ShiftModifier);
        COMPARE_RECT(view()->currentRect(), QRectF(0, top - 1, 100, 100));
    }

    void scrollSelectionConfirmsWithTheBar()
    {
        auto answer = open(SelectionMode::scroll);
        QTRY_VERIFY(view());
        QVERIFY(view()->tipsButton());
        drag(view(), QPoint(100, 100), QPoint(400, 300));
        // Unlike capture mode, releasing the button does not finish here; the area stays
        // adjustable until it is confirmed.
        QVERIFY(!answer->has_value());
        // The cast gives null if the view made another kind of bar, so it is checked before use.
        auto *bar = qobject_cast<ConfirmBar *>(view()->confirmBar());
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->confirmButton()->word(), QStringLiteral("Start"));
        QCOMPARE(bar->confirmButton()->toolTip(), QStringLiteral("Start (Return)"));
        QVERIFY(!bar->confirmButton()->hasDot());
        QCOMPARE(bar->cancelButton()->toolTip(), QStringLiteral("Cancel (Esc)"));
        QVERIFY(view()->tipsButton()->isVisible());
        // The tips button sits right of the bar, 8 points apart, centred on it.
        QCOMPARE(view()->tipsButton()->geometry().center().y(), bar->geometry().center().y());
        QVERIFY(view()->tipsButton()->geometry().left() >= bar->geometry().right() + 8);
        QCOMPARE(view()->hintTitle(), QStringLiteral("Adjust the frame, then press Enter"));
        bar->confirmButton()->click();
        QTRY_VERIFY(answer->has_value());
        COMPARE_RECT(answer->value()->rect, QRectF(100, 100, 300, 200));
    }

    void theTipsButtonOpensTheTipsGiven()
    {
        // Tips that record how they were opened; Start in them confirms the area, as the real ones do.
        struct RecordedTips : SelectionTipsPanels
        {
            // `open` is const in the interface, so what it records has to be mutable.
            mutable QList<int> pages;
            mutable std::function<void()> start;
            // Keeps only the confirm action; the other callback is not needed by the case and is
            // dropped.
            QWidget *open(int page, std::function<void()> confirm, std::function<void()>) const override
            {
                pages << page;
                start = std::move(confirm);
                return new QWidget(nullptr, Qt::Tool);
            }
        };
        auto tips = std::make_shared<RecordedTips>();
        // Replaces the controller made by `init`, since the tips are passed in at construction.
        m_controller = std::make_unique<OverlaySelectionController>(
            m_stillSource, *m_preferences, CapturePlatform::session(), tips);
        auto answer = open(SelectionMode::scroll);
        QTRY_VERIFY(view());
        drag(view(), QPoint(100, 100), QPoint(400, 300));
        QTRY_VERIFY(view()->tipsButton() && view()->tipsButton()->isVisible());
        view()->tipsButton()->button()->click();
        // The button asks for the first page, counted from 0.
        QCOMPARE(tips->pages, QList<int> { 0 });
        QVERIFY(!answer->has_value());
        // Plays Start from outside an input event. It must take the drawn area just as the bar's
        // own button does.
        tips->start();
        QTRY_VERIFY(answer->has_value());
        COMPARE_RECT(answer->value()->rect, QRectF(100, 100, 300, 200));
    }

    void cancelButtonCancels()
    {
        auto answer = open(SelectionMode::scroll);
        QTRY_VERIFY(view());
        drag(view(), QPoint(100, 100), QPoint(400, 300));
        qobject_cast<ConfirmBar *>(view()->confirmBar())->cancelButton()->click();
        // Cancelling by button answers within the click, as Escape does.
        QVERIFY(answer->has_value() && !answer->value());
    }

    void hintReadoutAndLoupeFollowTheState()
    {
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        SelectionView *v = view();
        QCOMPARE(v->hintState(), HintState::start);
        QCOMPARE(v->hintTitle(), QStringLiteral("Drag to capture"));
        QVERIFY(v->hint()->isVisible());
        QVERIFY(!v->readout()->isVisible());
        QVERIFY(!v->message()->isVisible()); // one display
        QTest::mouseMove(v, QPoint(200, 200));
        QTRY_VERIFY(v->pointer().has_value());
        QVERIFY(v->loupe()->isVisible());
        // The loupe's pixel equals the pointer position because the still has one pixel for each
        // point.
        QCOMPARE(v->loupe()->pixel(), QPoint(200, 200));
        m_preferences->set(QStringLiteral("overlayMagnifier"), false);
        // The changed setting is picked up with the next pointer movement, hence the move by one
        // pixel.
        QTest::mouseMove(v, QPoint(201, 200));
        QVERIFY(!v->loupe()->isVisible());

        QTest::mousePress(v, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(v, QPoint(300, 260));
        QCOMPARE(v->hintState(), HintState::dragging);
        QCOMPARE(v->hintTitle(), QStringLiteral("Release to capture"));
        QVERIFY(v->layers().thirdsVisible());
        QVERIFY(v->readout()->isVisible());
        // From (200, 200) to (300, 260): the readout gives width before height.
        QCOMPARE(v->readout()->text(), QStringLiteral("100 × 60"));
        m_preferences->set(QStringLiteral("overlayThirdsGrid"), false);
        // Needed for the same reason as above: the grid setting is read again when the drag moves
        // on.
        QTest::mouseMove(v, QPoint(301, 260));
        QVERIFY(!v->layers().thirdsVisible());
        QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(301, 260));
        QVERIFY(v->shutterStarted());
        QVERIFY(!v->readout()->isVisible() && !v->hint()->isVisible() && !v->loupe()->isVisible());
        // After the release, pointer movement changes nothing drawn.
        const QRectF drawn = v->layers().drawnArea();
        QTest::mouseMove(v, QPoint(10, 10));
        COMPARE_RECT(v->layers().drawnArea(), drawn);
        QTRY_VERIFY(answer->has_value());
    }

    void pointerStyles()
    {
        FakeRecordBar bar;
        m_controller->selectRecording(
            CaptureRegion(displayID(), QRectF(100, 100, 200, 200)), &bar, [](std::optional<RecordingChoice>) {});
        QTRY_VERIFY(view());
        SelectionView *v = view();
        // Widget positions from here on; the area spans 100 to 300 in both directions, so this is
        // its middle and offers moving.
        QTest::mouseMove(v, QPoint(200, 200));
        QTRY_COMPARE(int(v->pointerStyle().kind), int(PointerStyle::Kind::openHand));
        QCOMPARE(v->cursor().shape(), Qt::OpenHandCursor);
        // Two points inside the left edge is close enough to grab it, so resizing wins over
        // moving.
        QTest::mouseMove(v, QPoint(102, 200));
        QCOMPARE(int(v->pointerStyle().kind), int(PointerStyle::Kind::resize));
        QCOMPARE(v->cursor().shape(), Qt::SizeHorCursor);
        // Within two points of both the right and the top edge, so the corner is taken, with the
        // diagonal that runs from top right to bottom left.
        QTest::mouseMove(v, QPoint(298, 102)); // top right corner (widget y downward)
        QCOMPARE(v->cursor().shape(), Qt::SizeBDiagCursor);
        // Outside the area a new one can be drawn. The overlay paints the crosshair itself, so the
        // system pointer is blanked to avoid showing two.
        QTest::mouseMove(v, QPoint(600, 500));
        QCOMPARE(int(v->pointerStyle().kind), int(PointerStyle::Kind::crosshair));
        QCOMPARE(v->cursor().shape(), Qt::BlankCursor);
        QVERIFY(v->layers().crosshairCentre().has_value());
    }

    void controlTurnsSnappingOverForTheHint()
    {
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        SelectionView *v = view();
        QVERIFY(!v->snapping());
        // The chip names what holding the key would change to: "Snap" while snapping is off,
        // "Loose" while it is on.
        QCOMPARE(v->hintKeys().first(), SelectionTexts::KeyChip("Ctrl", "Snap"));
        QTest::keyPress(v, Qt::Key_Control);
        QVERIFY(v->snapping());
        QCOMPARE(v->hintTitle(), QStringLiteral("Drag to capture, or click an object"));
        // The release still carries Ctrl, as it does on X11, so the view has to go by the released
        // key and not by the event's modifiers.
        QTest::keyRelease(v, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(!v->snapping());
        QCOMPARE(v->hintTitle(), QStringLiteral("Drag to capture"));
    }

    void snappingSettingAndRequestTurnItOnByDefault()
    {
        // The setting is still off here, so the request's own flag is what turns snapping on.
        m_controller->select(SelectionMode::capture, true, {}, [](std::optional<CaptureRegion>) {});
        QTRY_VERIFY(view());
        QVERIFY(view()->snapping());
        QCOMPARE(view()->hintKeys().first(), SelectionTexts::KeyChip("Ctrl", "Loose"));
        m_controller->finish(std::nullopt);
        m_preferences->set(QStringLiteral("screenshotSnapToObjects"), true);
        m_controller->select(SelectionMode::record, false, {}, [](std::optional<CaptureRegion>) {});
        QTRY_VERIFY(view());
        QVERIFY(!view()->snapping()); // never in record mode
    }

    void restingOnAnObjectHighlightsItAndAClickTakesIt()
    {
        const QRect card = useCardStills();
        m_preferences->set(QStringLiteral("screenshotSnapToObjects"), true);
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        SelectionView *v = view();
        // Objects are found with a grid that is made in the background after the view opens;
        // hovering earlier would find nothing.
        QTRY_VERIFY(v->hasGrid());
        const QPoint rest = CardPicture::restingPointIn(card);
        QTest::mouseMove(v, rest);
        QTRY_VERIFY(v->hoverObject().has_value());
        COMPARE_RECT(*v->hoverObject(), overlayRect(v, card));
        QCOMPARE(v->readout()->text(), QStringLiteral("240 × 160"));
        // A highlighted object is only an offer and does not count as the current area before the
        // click.
        QVERIFY(v->currentRect().isEmpty());

        // On the plain page there is nothing: the highlight goes and no search brings one back.
        QSignalSpy searched(v, &SelectionView::hoverSearched);
        // At (80, 100), 40 points left of the card, so there is only the plain page beneath the
        // pointer.
        QTest::mouseMove(v, QPoint(card.left() - 40, card.top() + 20));
        // The old highlight goes with the move itself, before the new search has ended.
        QVERIFY(!v->hoverObject());
        // Waits for the search to finish; without this the next check could pass merely because no
        // result had come in yet.
        QVERIFY(searched.wait());
        QVERIFY(!v->hoverObject());

        QTest::mouseMove(v, rest);
        QTRY_VERIFY(v->hoverObject().has_value());
        QTest::mouseClick(v, Qt::LeftButton, {}, rest);
        QVERIFY(v->shutterStarted());
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        COMPARE_RECT(answer->value()->rect, QRectF(card));
    }

    void aClickBeforeTheGridIsServedWhenTheGridArrives()
    {
        const QRect card = useCardStills();
        auto answer = open(SelectionMode::capture); // snapping off: no grid is made yet
        QTRY_VERIFY(view());
        SelectionView *v = view();
        const QPoint rest = CardPicture::restingPointIn(card);
        QTest::mouseMove(v, rest);
        // Hovering alone does not start the grid while snapping is off.
        QVERIFY(!v->hasGrid());
        // A fresh Ctrl turns snapping on and starts the grid; the click comes before it is ready
        // (nothing here lets the worker's answer in).
        QTest::keyPress(v, Qt::Key_Control);
        QVERIFY(v->snapping());
        QTest::mouseClick(v, Qt::LeftButton, Qt::ControlModifier, rest);
        QVERIFY(!v->hasGrid());
        QVERIFY(!v->shutterStarted());
        // Polling runs the event loop, which lets the grid arrive and the remembered click be
        // served.
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        COMPARE_RECT(answer->value()->rect, QRectF(card));
    }

    void aDrawnAreaIsTrimmedToItsContent_data()
    {
        QTest::addColumn<bool>("restBeforeRelease");
        QTest::newRow("the trim arrives while the pointer rests") << true;
        QTest::newRow("released before the trim arrives") << false;
    }

    void aDrawnAreaIsTrimmedToItsContent()
    {
        QFETCH(bool, restBeforeRelease);
        const QRect card = useCardStills();
        m_preferences->set(QStringLiteral("screenshotSnapToObjects"), true);
        auto answer = open(SelectionMode::capture);
        QTRY_VERIFY(view());
        SelectionView *v = view();
        QTRY_VERIFY(v->hasGrid());
        // Starts at (80, 50) and ends at (409, 259), so the drawn area leaves a margin of plain
        // page on each side of the card.
        const QPoint from = card.topLeft() - QPoint(40, 30);
        const QPoint to = card.bottomRight() + QPoint(50, 20);
        QTest::mouseMove(v, from);
        QTest::mousePress(v, Qt::LeftButton, {}, from);
        QTest::mouseMove(v, (from + to) / 2);
        QTest::mouseMove(v, to);
        if (restBeforeRelease) {
            // Until the worker answers, the trim of the area drawn before stands in.
            QTRY_VERIFY(sameRect(v->currentRect(), overlayRect(v, card)));
            // The area as drawn is kept beside the trimmed one, which becomes the current area.
            QVERIFY(v->looseRect().has_value());
            COMPARE_RECT(*v->looseRect(), overlayRect(v, QRectF(QPointF(from), QPointF(to))));
        }
        QTest::mouseRelease(v, Qt::LeftButton, {}, to);
        // The shutter starts with the release in both rows, even when the trim is still being
        // worked out; the region answered is the trimmed one either way.
        QVERIFY(v->shutterStarted());
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        COMPARE_RECT(answer->value()->rect, QRectF(card));
    }

    void readoutScaleByModeAndSetting()
    {
        auto answer = open(SelectionMode::text);
        QTRY_VERIFY(view());
        m_preferences->set(QStringLiteral("screenshotRetinaAt1x"), true);
        SelectionView *v = view();
        QTest::mousePress(v, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(v, QPoint(60, 30));
        // Text mode ignores "Retina at 1x"; the offscreen screen has scale 1 anyway.
        QCOMPARE(v->readout()->text(), QStringLiteral("50 × 20"));
        QVERIFY(v->readout()->unit().isEmpty());
        // The drag above was never released; finishing drops that view together with its pressed
        // state.
        m_controller->finish(std::nullopt);
        FakeRecordBar bar;
        m_controller->selectRecording(std::nullopt, &bar, [](std::optional<RecordingChoice>) {});
        QTRY_VERIFY(view());
        QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(view(), QPoint(60, 30));
        // In record mode the same setting does make the readout name its unit.
        QCOMPARE(view()->readout()->unit(), QStringLiteral("px"));
    }

    void confirmBarOfRecordModeWithoutRecordBar()
    {
        std::optional<std::optional<CaptureRegion>> answer;
        // Goes through `select` rather than `selectRecording`, so no record bar is given and the
        // view builds its own confirm bar around the accessory made here.
        m_controller->select(
            SelectionMode::record, false, [] { return new QPushButton(QStringLiteral("Extra")); },
            [&answer](std::optional<CaptureRegion> region) { answer = region; });
        QTRY_VERIFY(view());
        auto *bar = qobject_cast<ConfirmBar *>(view()->confirmBar());
        QVERIFY(bar);
        QCOMPARE(bar->confirmButton()->word(), QStringLiteral("Record"));
        QVERIFY(bar->confirmButton()->hasDot());
        QVERIFY(bar->accessory());
    }
};

// Creates the `QApplication` that widgets need and runs the private slots. The class has
// `Q_OBJECT` inside a .cpp, so its moc output has to be included below it.
QTEST_MAIN(SelectionOverlayTest)
#include "tst_selectionoverlay.moc"
