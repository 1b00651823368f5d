#include "Framewright/Design/ElidingLabel.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/Design/NoticeDesktop.h"
#include "Framewright/Design/NoticeView.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/StandIns/StandInNoticeSink.h"
#include "ManualClock.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>

class NoticesTest : public QObject
{
    Q_OBJECT

private:
    ManualClock m_clock;
    QPoint m_pointer { -10000, -10000 };
    bool m_reduceMotion = true;
    QStringList m_revealed;

    // The pointer and the motion setting as the test sets them.
    struct Desktop : NoticeDesktop
    {
        NoticesTest &test;
        explicit Desktop(NoticesTest &owner) : test(owner) { }
        QPoint pointerLocation() override { return test.m_pointer; }
        bool reduceMotion() override { return test.m_reduceMotion; }
    } m_desktop { *this };

    std::unique_ptr<Notices> makeNotices()
    {
        m_clock = ManualClock();
        m_pointer = QPoint(-10000, -10000);
        m_revealed.clear();
        auto notices = std::make_unique<Notices>(&m_clock, &m_desktop);
        connect(
            notices.get(), &Notices::revealRequested, this, [this](const QString &path) { m_revealed.append(path); });
        return notices;
    }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private Q_SLOTS:
    void init() { m_reduceMotion = true; }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(HUDPanel::livePanels().size(), 0);
    }

    void showsAtTheTopCentreOfThePointersScreen()
    {
        auto notices = makeNotices();
        m_pointer = available().center();
        notices->show(
            QStringLiteral("Copied"), QStringLiteral("The capture is on the clipboard."), QStringLiteral("checkmark"));
        HUDPanel *panel = notices->transientPanel();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->level(), int(HUDPanel::floating));
        QVERIFY(!panel->acceptsFocus());
        const QRect card = Notices::cardFrame(panel);
        QCOMPARE(card.width(), 380);
        QCOMPARE(card.x(), int(std::round(available().x() + available().width() / 2.0 - 190)));
        QCOMPARE(card.y(), available().y() + 12);
        QCOMPARE(panel->accessibleName(), QStringLiteral("Copied. The capture is on the clipboard."));
        QVERIFY(!Notices::view(panel)->actionButton());
        QVERIFY(!Notices::view(panel)->laterButton());
    }

    void missableNoticesGoToTheDesktopWhereItTakesThem()
    {
        auto notices = makeNotices();
        StandInNoticeSink sink;
        notices->setDesktopSink(&sink);
        int shown = 0;
        int later = 0;

        // A daemon takes it: nothing of ours shows; its button still acts.
        notices->showMissable(QStringLiteral("Captures recovered"), QStringLiteral("Kept in “Recovered”."),
            QStringLiteral("folder"), QStringLiteral("Show in Folder"), [&] { ++shown; });
        QCOMPARE(sink.posted.size(), 1);
        QCOMPARE(sink.posted.first().title, QStringLiteral("Captures recovered"));
        QCOMPARE(sink.posted.first().actionTitle, QStringLiteral("Show in Folder"));
        QVERIFY(sink.posted.first().laterTitle.isEmpty());
        QVERIFY(!notices->transientPanel());
        sink.posted.first().action();
        QCOMPARE(shown, 1);

        // The daemon did not take it (refused, or its deadline passed): our own notice shows it.
        sink.notTaken();
        QVERIFY(notices->transientPanel());
        QCOMPARE(Notices::view(notices->transientPanel())->actionButton()->text(), QStringLiteral("Show in Folder"));
        Notices::view(notices->transientPanel())->actionButton()->click();
        QCOMPARE(shown, 2);

        // A waiting notice keeps both its answers on the daemon's side, and falls back to the waiting panel.
        notices->showWaitingMissable(
            QStringLiteral("Lumatrope 2.0 is ready"), QStringLiteral("It installs."),
            QStringLiteral("arrow.down.circle"), QStringLiteral("Install and Relaunch"), QStringLiteral("Later"),
            [&] { ++shown; }, [&] { ++later; });
        QCOMPARE(sink.posted.size(), 2);
        QCOMPARE(sink.posted.last().laterTitle, QStringLiteral("Later"));
        sink.posted.last().later();
        QCOMPARE(later, 1);
        QVERIFY(!notices->waitingPanel());
        sink.notTaken();
        QVERIFY(notices->waitingPanel());

        // No daemon: our own notice at once, nothing posted.
        sink.there = false;
        notices->showMissable(QStringLiteral("Captures recovered"), QStringLiteral("Again."), QStringLiteral("folder"));
        QCOMPARE(sink.posted.size(), 2);
        QVERIFY(!Notices::view(notices->transientPanel())->actionButton());
    }

    void followsThePointerToItsScreen()
    {
        auto notices = makeNotices();
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QScreen *right = QGuiApplication::screens().at(1);
        m_pointer = right->geometry().center();
        notices->show(QStringLiteral("Here"), QString(), QStringLiteral("checkmark"));
        const QRect card = Notices::cardFrame(notices->transientPanel());
        const QRect area = right->availableGeometry();
        QCOMPARE(card.x(), int(std::round(area.x() + area.width() / 2.0 - 190)));
        QCOMPARE(card.y(), area.y() + 12);
    }

    void dismissesAfterFourSeconds()
    {
        auto notices = makeNotices();
        notices->show(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("checkmark"));
        QPointer<HUDPanel> panel = notices->transientPanel();
        m_clock.advance(3.9);
        QVERIFY(panel && panel->isVisible());
        m_clock.advance(0.1);
        QVERIFY(!notices->transientPanel());
        QTRY_VERIFY(!panel);
    }

    void aNewNoticeReplacesTheOldAtOnce()
    {
        auto notices = makeNotices();
        notices->show(QStringLiteral("First"), QString(), QStringLiteral("checkmark"));
        QPointer<HUDPanel> first = notices->transientPanel();
        m_clock.advance(3);
        notices->show(QStringLiteral("Second"), QString(), QStringLiteral("checkmark"));
        QPointer<HUDPanel> second = notices->transientPanel();
        QVERIFY(first != second);
        QVERIFY(!first || !first->isVisible()); // closed without fading
        QCOMPARE(m_clock.pendingCount(), 1); // the first one's dismissal is gone
        m_clock.advance(1.5); // past the first one's four seconds
        QVERIFY(second && second->isVisible());
        m_clock.advance(2.5);
        QVERIFY(!notices->transientPanel());
        QTRY_VERIFY(!second);
        QTRY_VERIFY(!first);
    }

    void isHeldWhileThePointerRestsOnIt()
    {
        auto notices = makeNotices();
        notices->show(QStringLiteral("Hold"), QString(), QStringLiteral("checkmark"));
        HUDPanel *panel = notices->transientPanel();
        m_pointer = Notices::cardFrame(panel).center();
        m_clock.advance(4);
        QCOMPARE(notices->transientPanel(), panel);
        m_clock.advance(5);
        QCOMPARE(notices->transientPanel(), panel);
        // The card's right edge is outside it (half-open).
        const QRect card = Notices::cardFrame(panel);
        m_pointer = QPoint(card.x() + card.width(), card.center().y());
        m_clock.advance(0.99);
        QCOMPARE(notices->transientPanel(), panel);
        m_clock.advance(0.01);
        QVERIFY(!notices->transientPanel());
    }

    void anActionTitleWithoutActionShowsNoButton()
    {
        auto notices = makeNotices();
        notices->show(QStringLiteral("T"), QStringLiteral("m"), QStringLiteral("wifi"), QStringLiteral("Try Again"));
        QVERIFY(!Notices::view(notices->transientPanel())->actionButton());
        QCOMPARE(Notices::cardFrame(notices->transientPanel()).width(), 380);
    }

    void theActionRunsThenTheNoticeGoes()
    {
        auto notices = makeNotices();
        int runs = 0;
        notices->show(QStringLiteral("T"), QStringLiteral("m"), QStringLiteral("wifi"), QStringLiteral("Try Again"),
            [&] { ++runs; });
        NoticeButton *button = Notices::view(notices->transientPanel())->actionButton();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Try Again"));
        QVERIFY(!button->isQuiet());
        button->click();
        QCOMPARE(runs, 1);
        QVERIFY(!notices->transientPanel());
        QCOMPARE(m_clock.pendingCount(), 0);
    }

    void savedFileNotice()
    {
        auto notices = makeNotices();
        const QString path = QStringLiteral("/home/user/Desktop/Screenshot 2026-01-02 at 10.11.12.png");
        notices->showSaved(path);
        NoticeView *view = Notices::view(notices->transientPanel());
        QCOMPARE(view->content().title, QStringLiteral("Saved to Desktop"));
        QCOMPARE(view->content().message, QStringLiteral("Screenshot 2026-01-02 at 10.11.12.png"));
        QVERIFY(view->content().isFileName);
        QCOMPARE(view->content().symbol, QStringLiteral("square.and.arrow.down"));
        QCOMPARE(view->messageLabel()->maximumLines(), 1);
        QCOMPARE(view->messageLabel()->elideMode(), Qt::ElideMiddle);
        QCOMPARE(view->actionButton()->text(), QStringLiteral("Show"));
        view->actionButton()->click();
        QCOMPARE(m_revealed, QStringList { path });
        QVERIFY(!notices->transientPanel());
    }

    // A notice says all it has to say: the card grows a line for every line of the message. Only a
    // file's name keeps to one line, elided in its middle.
    void aLongMessageShowsWholeAndALongFileNameStaysOnOne()
    {
        auto notices = makeNotices();
        notices->show(QStringLiteral("Short"), QStringLiteral("word"), QStringLiteral("checkmark"));
        const int oneLine = Notices::cardFrame(notices->transientPanel()).height();
        const QString longText = QStringLiteral("This message goes on and on about what happened to the capture, "
                                                "and then it goes on some more, well past two lines of text.");
        notices->show(QStringLiteral("Long"), longText, QStringLiteral("checkmark"));
        ElidingLabel *message = Notices::view(notices->transientPanel())->messageLabel();
        const QStringList shown = message->lines(message->width());
        QVERIFY(shown.size() > 2);
        QCOMPARE(shown.join(u' '), longText);
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
        QVERIFY(Notices::cardFrame(notices->transientPanel()).height() > oneLine + message->fontMetrics().height());

        notices->showSaved(QStringLiteral("/tmp/") + QString(300, u'n') + QStringLiteral(".png"));
        message = Notices::view(notices->transientPanel())->messageLabel();
        const QStringList lines = message->lines(message->width());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QChar(0x2026)));
        QVERIFY(lines.first().endsWith(QStringLiteral(".png")));
    }

    void theWaitingNoticeStaysAndTakesTheTop()
    {
        auto notices = makeNotices();
        int installs = 0;
        int laters = 0;
        notices->showWaiting(
            QStringLiteral("Lumatrope 2.4 is available"),
            QStringLiteral("It downloads, then installs in a few seconds."), QStringLiteral("arrow.down.circle"),
            QStringLiteral("Install and Relaunch"), QStringLiteral("Later"), [&] { ++installs; }, [&] { ++laters; });
        HUDPanel *waiting = notices->waitingPanel();
        QVERIFY(waiting);
        QVERIFY(!notices->transientPanel());
        const QRect waitingCard = Notices::cardFrame(waiting);
        QCOMPARE(waitingCard.width(), 520);
        QCOMPARE(waitingCard.y(), available().y() + 12);
        m_clock.advance(600);
        QCOMPARE(notices->waitingPanel(), waiting);

        // A transient notice goes 8 points below it, centred on it.
        notices->show(QStringLiteral("Copied"), QString(), QStringLiteral("checkmark"));
        const QRect transient = Notices::cardFrame(notices->transientPanel());
        QCOMPARE(transient.y(), waitingCard.y() + waitingCard.height() + 8);
        QCOMPARE(transient.x(), int(std::round(waitingCard.x() + waitingCard.width() / 2.0 - 190)));

        NoticeView *view = Notices::view(waiting);
        QVERIFY(view->laterButton()->isQuiet());
        QCOMPARE(view->laterButton()->text(), QStringLiteral("Later"));
        view->laterButton()->click();
        QCOMPARE(laters, 1);
        QCOMPARE(installs, 0);
        QVERIFY(!notices->waitingPanel());
        QVERIFY(notices->transientPanel()); // the transient one is not touched
    }

    // Beside the two buttons the title is narrow: it takes a second line rather than being cut.
    void theWaitingNoticesTitleShowsWhole()
    {
        auto notices = makeNotices();
        const QString title = QStringLiteral("Lumatrope 12.40.10 is available");
        notices->showWaiting(
            title, QStringLiteral("It downloads, then installs in a few seconds."), QStringLiteral("arrow.down.circle"),
            QStringLiteral("Install and Relaunch"), QStringLiteral("Later"), [] {}, [] {});
        ElidingLabel *label = Notices::view(notices->waitingPanel())->titleLabel();
        QTRY_VERIFY(label->width() > 0);
        const QStringList lines = label->lines(label->width());
        QCOMPARE(lines.join(QLatin1Char(' ')).simplified(), title);
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    void aWaitingNoticePushesATransientOneDown()
    {
        auto notices = makeNotices();
        notices->show(QStringLiteral("Copied"), QString(), QStringLiteral("checkmark"));
        notices->showWaiting(QStringLiteral("Update"), QStringLiteral("Ready"), QStringLiteral("arrow.down.circle"),
            QStringLiteral("Install"), QStringLiteral("Later"), {});
        const QRect waitingCard = Notices::cardFrame(notices->waitingPanel());
        QCOMPARE(Notices::cardFrame(notices->transientPanel()).y(), waitingCard.y() + waitingCard.height() + 8);
        // A second waiting notice replaces the first at once.
        QPointer<HUDPanel> first = notices->waitingPanel();
        notices->showWaiting(QStringLiteral("Update"), QStringLiteral("Ready"), QStringLiteral("arrow.down.circle"),
            QStringLiteral("Install"), QStringLiteral("Later"), {});
        QVERIFY(notices->waitingPanel() != first);
        QVERIFY(!first || !first->isVisible());
    }

    void fadesUnlessMotionIsReduced()
    {
        m_reduceMotion = false;
        auto notices = makeNotices();
        notices->show(QStringLiteral("Fade"), QString(), QStringLiteral("checkmark"));
        QPointer<HUDPanel> panel = notices->transientPanel();
        QVERIFY(panel->windowOpacity() < 1.0);
        QTRY_COMPARE(panel->windowOpacity(), 1.0);
        m_clock.advance(4);
        QVERIFY(!notices->transientPanel());
        QVERIFY(panel); // still fading out
        QTRY_VERIFY(!panel);
    }

    void aButtonNeverDismissesANewerNotice()
    {
        m_reduceMotion = false; // a dismissed notice lingers while it fades, its buttons still there
        auto notices = makeNotices();
        int runs = 0;
        notices->show(
            QStringLiteral("Old"), QString(), QStringLiteral("checkmark"), QStringLiteral("Act"), [&] { ++runs; });
        QPointer<HUDPanel> old = notices->transientPanel();
        NoticeButton *oldButton = Notices::view(old)->actionButton();
        oldButton->click(); // dismisses the old one with a fade
        QVERIFY(old);
        notices->show(QStringLiteral("New"), QString(), QStringLiteral("checkmark"));
        HUDPanel *newer = notices->transientPanel();
        QVERIFY(old); // still fading
        oldButton->click();
        QCOMPARE(notices->transientPanel(), newer);

        notices->showWaiting(QStringLiteral("W1"), QString(), QStringLiteral("checkmark"), QStringLiteral("Act"),
            QStringLiteral("Later"), {});
        QPointer<HUDPanel> oldWaiting = notices->waitingPanel();
        NoticeButton *oldLater = Notices::view(oldWaiting)->laterButton();
        oldLater->click();
        QVERIFY(oldWaiting);
        notices->showWaiting(QStringLiteral("W2"), QString(), QStringLiteral("checkmark"), QStringLiteral("Act"),
            QStringLiteral("Later"), {});
        HUDPanel *newerWaiting = notices->waitingPanel();
        QVERIFY(oldWaiting);
        oldLater->click();
        QCOMPARE(notices->waitingPanel(), newerWaiting);
        QCOMPARE(runs, 2); // the old action ran again, but touched only its own notice
    }
};

int main(int argc, char *argv[])
{
    // Two screens side by side; the second is not the primary one.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("screens.json")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "Left", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1},
        {"name": "Right", "x": 1280, "y": 100, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(file.fileName()));
    QApplication app(argc, argv);
    NoticesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_notices.moc"
