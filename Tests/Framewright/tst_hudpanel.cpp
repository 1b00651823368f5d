/*
 * Tests HUDPanel, a floating window fitted round one root widget: its flags, its size, the
 * registry of panels, the delayed showing and moving around a grab, and the routing of key
 * presses. Functions ending in _data supply rows, and the function of the same name runs once for
 * each row. The panel list, the shown-in-front hook and the holds from holdShowing() belong to the
 * class and not to one panel, so a test has to leave them as it found them. Dropping the last hold
 * takes effect only on a later turn of the event loop, which is why the tests process events
 * before they look.
 */
#include "Framewright/Design/HUDPanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTest>

namespace {

// Returns a widget without a parent; the panel it is given to takes it over. The fixed size makes
// the panel's fitted size predictable.
QWidget *box(int width, int height)
{
    auto *widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

} // namespace

class HUDPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. The hook has to go because
    // one test installs a lambda that refers to a local counter, which is gone once that test
    // returns. The count of zero shows that no panel outlived its test.
    void cleanup()
    {
        HUDPanel::setShownInFrontHook({});
        QCOMPARE(HUDPanel::livePanels().size(), 0);
    }

    // A grab hides the panel for a moment; what the owner asks meanwhile holds once it is done, and
    // nothing shows before then.
    void concealmentKeepsTheOwnersWord_data()
    {
        QTest::addColumn<bool>("shown");
        // Names of panel methods separated by spaces, carried out in order between conceal() and
        // reveal().
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("shown, left alone") << true << QString() << true;
        QTest::newRow("shown, put away") << true << QStringLiteral("hidePanel") << false;
        QTest::newRow("shown, brought forward") << true << QStringLiteral("showInFront") << true;
        // The last word counts: hidePanel cancels the return, showInFront asks for it again, so
        // reveal() shows the panel.
        QTest::newRow("put away, then brought forward") << true << QStringLiteral("hidePanel showInFront") << true;
        QTest::newRow("never shown") << false << QString() << false;
    }
    void concealmentKeepsTheOwnersWord()
    {
        QFETCH(bool, shown);
        QFETCH(QString, meanwhile);
        QFETCH(bool, shownAfter);
        HUDPanel panel(box(100, 40), HUDPanel::floating);
        if (shown)
            panel.showInFront();
        panel.conceal();
        // Only a panel that was showing becomes concealed. One that was never shown has nothing to
        // bring back, so reveal() must leave it hidden.
        QCOMPARE(panel.isConcealed(), shown);
        QVERIFY(!panel.isVisible());
        // Skipping empty parts matters for an empty string: it would otherwise give one empty
        // step, which falls into the else branch and shows the panel.
        for (const QString &step : meanwhile.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("hidePanel"))
                panel.hidePanel();
            else
                panel.showInFront();
            // Checked after each step, so a panel that flashes up during the concealment fails
            // even if it ends up right.
            QVERIFY(!panel.isVisible());
        }
        panel.reveal();
        QVERIFY(!panel.isConcealed());
        QCOMPARE(panel.isVisible(), shownAfter);
    }

    // A panel asked to show while a grab is readied waits until every hold is dropped; the owner's
    // last word meanwhile holds; a panel already showing is not touched.
    void showingWaitsForTheGrab_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("brought forward") << QStringLiteral("showInFront") << true;
        QTest::newRow("brought forward, then put away") << QStringLiteral("showInFront hidePanel") << false;
        QTest::newRow("left alone") << QString() << false;
    }
    void showingWaitsForTheGrab()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shownAfter);
        // Put up before any hold exists, so it stands for the panel that a hold must not touch.
        HUDPanel showing(box(60, 40), HUDPanel::floating);
        showing.showInFront();
        HUDPanel panel(box(100, 40), HUDPanel::floating);
        // Each call returns its own token. Two are taken to show that the hold lasts until both
        // are dropped, not just the first.
        std::shared_ptr<void> first = HUDPanel::holdShowing();
        std::shared_ptr<void> second = HUDPanel::holdShowing();
        for (const QString &step : meanwhile.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("hidePanel"))
                panel.hidePanel();
            else
                panel.showInFront();
        }
        showing.showInFront();
        QVERIFY(showing.isVisible());
        QVERIFY(!panel.isVisible());
        first.reset();
        // The end of a hold is noticed on a later turn, so without this the check below would pass
        // even if one dropped token were enough to end it.
        QCoreApplication::processEvents();
        QVERIFY(!panel.isVisible());
        second.reset();
        // The hold ends on the GUI thread's next turn, wherever the grab let go of it.
        QCoreApplication::processEvents();
        QVERIFY(!panel.isConcealed());
        QCOMPARE(panel.isVisible(), shownAfter);
    }

    // A panel asked to move while a grab is readied stays where it stood until every hold is dropped,
    // then takes the last place asked, and one held from showing shows there; without a hold it moves
    // at once.
    void movingWaitsForTheGrab_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("shownMeanwhile");
        QTest::addColumn<QList<QRect>>("moves");
        // Both have the size of the root box, so its fixed size does not alter the frame that is
        // compared later.
        const QRect first(300, 200, 100, 40), second(500, 100, 100, 40);
        QTest::newRow("no grab") << false << false << QList<QRect> { first };
        QTest::newRow("during a grab") << true << false << QList<QRect> { first };
        // Starting at (10, 10), the panel must skip (300, 200) and end at (500, 100), since only
        // the last request is kept.
        QTest::newRow("twice during a grab") << true << false << QList<QRect> { first, second };
        QTest::newRow("shown and moved during a grab") << true << true << QList<QRect> { second };
    }
    void movingWaitsForTheGrab()
    {
        QFETCH(bool, held);
        QFETCH(bool, shownMeanwhile);
        QFETCH(QList<QRect>, moves);
        HUDPanel panel(box(100, 40), HUDPanel::floating);
        const QRect start(10, 10, 100, 40);
        panel.setGeometry(start);
        // A panel shown here, before the hold, is already visible when it is asked to move. In the
        // last row it is shown only after the hold, so both its showing and its move have to wait.
        if (!shownMeanwhile)
            panel.showInFront();
        // Without a grab both tokens are null, and the test returns before it would reset them.
        std::shared_ptr<void> first = held ? HUDPanel::holdShowing() : nullptr;
        std::shared_ptr<void> second = held ? HUDPanel::holdShowing() : nullptr;
        if (shownMeanwhile)
            panel.showInFront();
        for (const QRect &frame : moves)
            panel.moveTo(frame);
        if (!held) {
            QCOMPARE(panel.geometry(), moves.last());
            return;
        }
        QCOMPARE(panel.geometry(), start);
        first.reset();
        QCoreApplication::processEvents();
        // One token is still alive, so the panel has to stand at its starting place even after an
        // event loop turn.
        QCOMPARE(panel.geometry(), start);
        second.reset();
        QCoreApplication::processEvents();
        QCOMPARE(panel.geometry(), moves.last());
        QVERIFY(panel.isVisible());
    }

    void isAFramelessFloatingToolWindow()
    {
        HUDPanel panel(box(100, 40), HUDPanel::floating);
        QVERIFY(panel.isWindow());
        const Qt::WindowFlags flags = panel.windowFlags();
        QVERIFY(flags & Qt::Tool);
        QVERIFY(flags & Qt::FramelessWindowHint);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::WindowDoesNotAcceptFocus);
        // Qt then shows the window without activating it, so the window in use keeps the keyboard.
        QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!panel.acceptsFocus());
        // Both callbacks start out empty, so key handling has to work with either of them unset.
        QVERIFY(!panel.onEscape);
        QVERIFY(!panel.onKeyDown);
        QCOMPARE(panel.size(), QSize(100, 40));
        QVERIFY(!panel.isVisible());
    }

    void acceptingKeysLiftsTheFocusBan()
    {
        HUDPanel panel(box(50, 50), HUDPanel::statusBar);
        panel.showInFront();
        // Setting window flags through QWidget hides a visible widget, so a panel that changes
        // them while showing has to end up visible again.
        panel.setAcceptsFocus(true);
        QVERIFY(!(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel.isVisible()); // the flag change did not hide it
        panel.setAcceptsFocus(false);
        QVERIFY(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    }

    void registryKnowsLiveAndVisiblePanels()
    {
        QVERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        // Made on the heap so that the test decides when each panel dies and can tell closing from
        // deleting.
        auto *shown = new HUDPanel(box(10, 10), HUDPanel::floating);
        auto *neverShown = new HUDPanel(box(10, 10), HUDPanel::floating);
        QCOMPARE(HUDPanel::livePanels().size(), 2);
        QVERIFY(HUDPanel::visibleWindowIDs().isEmpty());

        shown->showInFront();
        // Read after showing and narrowed to 32 bits, the type that the registry's set holds.
        const quint32 id = quint32(shown->winId());
        QCOMPARE(HUDPanel::visibleWindowIDs(), QSet<quint32> { id });

        shown->hidePanel();
        QVERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        shown->showInFront();
        // QWidget::close() hides the widget and deletes it only if WA_DeleteOnClose is set, so the
        // panel has to stay in the live list.
        shown->close();
        QVERIFY(HUDPanel::visibleWindowIDs().isEmpty());
        QCOMPARE(HUDPanel::livePanels().size(), 2); // closed, not freed

        delete shown;
        delete neverShown;
        QVERIFY(HUDPanel::livePanels().isEmpty());
    }

    void refitKeepsTheBottomLeftCorner_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("grows") << QSize(100, 40) << QSize(160, 90);
        QTest::newRow("shrinks") << QSize(100, 40) << QSize(60, 20);
        QTest::newRow("same") << QSize(100, 40) << QSize(100, 40);
    }

    void refitKeepsTheBottomLeftCorner()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        HUDPanel panel(box(from.width(), from.height()), HUDPanel::floating);
        panel.move(300, 200);
        // Screen y grows downwards, so the bottom edge is at 200 + 40 = 240. Growing to a height
        // of 90 must move the top to 150, and shrinking to 20 must move it to 220.
        const QPoint bottomLeft(300, 200 + from.height());
        panel.setRootView(box(to.width(), to.height()));
        QCOMPARE(panel.size(), to);
        // Adds the height to y because QRect::bottom() would give one less.
        QCOMPARE(QPoint(panel.x(), panel.y() + panel.height()), bottomLeft);
    }

    void replacingTheRootDeletesTheOldOne()
    {
        HUDPanel panel(box(10, 10), HUDPanel::floating);
        // A QPointer turns null when its widget is deleted, so the old root can be watched without
        // being kept alive.
        QPointer<QWidget> old = panel.rootView();
        auto *replacement = new QLabel(QStringLiteral("hello"));
        panel.setRootView(replacement);
        QCOMPARE(panel.rootView(), replacement);
        QCOMPARE(replacement->parentWidget(), &panel);
        // Retries for a while, so the old root may also be deleted on a later event loop turn.
        QTRY_VERIFY(!old);
    }

    void fittingSizeFollowsHeightForWidth()
    {
        // Turns 200 letters into 40 groups of four letters and a space, which gives word wrap
        // places to break.
        auto *label = new QLabel(QString(200, u'x').replace(QLatin1String("xxxxx"), QLatin1String("xxxx ")));
        label->setWordWrap(true);
        label->setFixedWidth(120);
        HUDPanel panel(label, HUDPanel::floating);
        QCOMPARE(panel.width(), 120);
        QCOMPARE(panel.height(), label->heightForWidth(120));
        // More than three lines of text shows that the height came from the wrapped label and not
        // from a single line.
        QVERIFY(panel.height() > QFontMetrics(label->font()).height() * 3);
    }

    void showingInFrontAsksForARefresh()
    {
        int refreshes = 0;
        HUDPanel::setShownInFrontHook([&] { ++refreshes; });
        HUDPanel panel(box(10, 10), HUDPanel::floating);
        panel.showInFront();
        // The panel is already visible here, so the hook has to run on each request and not only
        // when a hidden panel appears.
        panel.showOnTop();
        QCOMPARE(refreshes, 2);
        // A panel that does not take keys is still shown and still asks.
        panel.hide();
        panel.showAndFocus();
        QCOMPARE(refreshes, 3);
        QVERIFY(panel.isVisible());
    }

    void keyHandling_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("hasKeyDown");
        // Means nothing in rows where hasKeyDown is false, because no onKeyDown is installed
        // there.
        QTest::addColumn<bool>("keyDownAnswer");
        QTest::addColumn<bool>("hasEscape");
        QTest::addColumn<int>("keyDownCalls");
        QTest::addColumn<int>("escapeCalls");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("key consumed by onKeyDown") << int(Qt::Key_A) << 0 << true << true << true << 1 << 0 << true;
        // A key that onKeyDown declines and that does not cancel has to leave the event ignored,
        // with onEscape untouched.
        QTest::newRow("key passed on by onKeyDown") << int(Qt::Key_A) << 0 << true << false << true << 1 << 0 << false;
        // onKeyDown sees Escape first. Its false lets the key go on to onEscape, so both count one
        // call and the event is accepted.
        QTest::newRow("Escape after onKeyDown declines")
            << int(Qt::Key_Escape) << 0 << true << false << true << 1 << 1 << true;
        QTest::newRow("Escape taken by onKeyDown first")
            << int(Qt::Key_Escape) << 0 << true << true << true << 1 << 0 << true;
        QTest::newRow("Escape without onEscape")
            << int(Qt::Key_Escape) << 0 << false << false << false << 0 << 0 << false;
        QTest::newRow("Ctrl+period cancels")
            << int(Qt::Key_Period) << int(Qt::ControlModifier) << false << false << true << 0 << 1 << true;
        // With Shift held the key no longer cancels, so onEscape stays uncalled though it is set.
        QTest::newRow("Shift+Escape is a key")
            << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false << false << true << 0 << 0 << false;
    }

    void keyHandling()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, hasKeyDown);
        QFETCH(bool, keyDownAnswer);
        QFETCH(bool, hasEscape);
        QFETCH(int, keyDownCalls);
        QFETCH(int, escapeCalls);
        QFETCH(bool, accepted);
        HUDPanel panel(box(10, 10), HUDPanel::floating);
        int keyDowns = 0;
        int escapes = 0;
        if (hasKeyDown) {
            panel.onKeyDown = [&](QKeyEvent *) {
                ++keyDowns;
                return keyDownAnswer;
            };
        }
        if (hasEscape)
            panel.onEscape = [&] { ++escapes; };
        // A new QEvent starts out accepted, so the rows that expect false need the panel to ignore
        // the event explicitly.
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        // Delivers straight to the panel and returns when it is handled, so the panel need be
        // neither shown nor focused.
        QCoreApplication::sendEvent(&panel, &event);
        QCOMPARE(keyDowns, keyDownCalls);
        QCOMPARE(escapes, escapeCalls);
        QCOMPARE(event.isAccepted(), accepted);
    }
};

QTEST_MAIN(HUDPanelTest)
#include "tst_hudpanel.moc"
