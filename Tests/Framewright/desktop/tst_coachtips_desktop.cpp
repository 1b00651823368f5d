#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QMouseEvent>
#include <QProcess>
#include <QTest>

using namespace ProgramDriver;

namespace {

// Another program's window, as far as the tip can tell: it counts the presses that reach it.
class CountingWindow : public PatternWindow
{
public:
    using PatternWindow::PatternWindow;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

const QString shownKey = QStringLiteral("coachTipShown.captureBar");

} // namespace

// The capture bar's coach tip as a new user meets it: the real program on a profile past its first
// start whose tips are still due, the All in One hot key, and the pointer and keyboard through
// xdotool. The tip comes with the first bar only, once for good, and goes on "Got It", on a press
// anywhere else (which still reaches its target) and with the bar. The tip is glass: run with and
// without a compositor (FW_COMPOSITOR=1).
class CoachTipsDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<CountingWindow> m_other;
    const QRect m_otherFrame { 120, 120, 300, 200 };

    static QVariant stored(const QString &key)
    {
        return PreferencesStore(PreferencesStore::standardFilePath()).persistentValue(key);
    }
    QStringList named(const QString &pattern) const { return windowsNamed(m_program.processId(), pattern); }
    QStringList captureBar() const { return named(QStringLiteral("^Lumatrope Capture Bar$")); }
    QStringList tip() const { return named(QStringLiteral("^Lumatrope Coach Tip$")); }

    // The program writes its preferences whole: the profile is changed only while it is not running.
    bool start(bool tipsDue)
    {
        if (m_program.state() != QProcess::NotRunning && !stopProgram(m_program))
            return false;
        if (tipsDue && !forgetCoachTips())
            return false;
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(executable());
        return m_program.waitForStarted() && xdotool({ "mousemove", "1500", "500" });
    }
    bool openCaptureBar()
    {
        return pressUntil(QStringLiteral("ctrl+alt+super+1"), [this] { return !captureBar().isEmpty(); });
    }
    // Whether the tip stays away for a while after the bar came up.
    bool noTipComes()
    {
        return !QTest::qWaitFor([this] { return !tip().isEmpty(); }, 1500);
    }
    bool closeCaptureBar()
    {
        if (captureBar().isEmpty())
            return true;
        return activate(captureBar().first()) && pressKeys(QStringLiteral("Escape"))
            && QTest::qWaitFor([this] { return captureBar().isEmpty(); }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_other = std::make_unique<CountingWindow>(
            PatternWindow::solid(m_otherFrame.size(), QColor(150, 90, 60)), Qt::X11BypassWindowManagerHint);
        m_other->setPosition(m_otherFrame.topLeft());
        m_other->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_other.get()));
        QVERIFY(markSetupShown());
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void theFirstBarBringsTheTipAndEachWayClosesIt_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Got It") << QStringLiteral("gotIt");
        QTest::newRow("a press elsewhere") << QStringLiteral("elsewhere");
        QTest::newRow("closing the bar") << QStringLiteral("bar");
    }

    void theFirstBarBringsTheTipAndEachWayClosesIt()
    {
        QFETCH(QString, way);
        QVERIFY(start(true));
        QVERIFY(openCaptureBar());
        QTRY_VERIFY_WITH_TIMEOUT(!tip().isEmpty(), 10000);
        QCOMPARE(stored(shownKey), QVariant(true));

        // Above the bar's capsule, its pointer at the capsule's middle.
        const std::optional<QRect> bar = windowGeometry(captureBar().first());
        const std::optional<QRect> callout = windowGeometry(tip().first());
        QVERIFY(bar && callout);
        QVERIFY2(std::abs(callout->left() + 12 + 140 - bar->center().x()) <= 2,
            qPrintable(QStringLiteral("%1 / %2").arg(callout->left()).arg(bar->center().x())));
        const int pointerTip = callout->bottom() + 1 - 12;
        QVERIFY2(pointerTip >= bar->top() && pointerTip <= bar->top() + 24,
            qPrintable(QStringLiteral("%1 / %2").arg(pointerTip).arg(bar->top())));

        if (way == QLatin1String("gotIt")) {
            // "Got It" sits at the card's lower right, above the pointer's 7 points.
            QVERIFY(clickAt(QPoint(callout->right() - 12 - 14 - 24, callout->bottom() - 12 - 7 - 12 - 12)));
            QTRY_VERIFY_WITH_TIMEOUT(tip().isEmpty(), 5000);
            QVERIFY(!captureBar().isEmpty());
        } else if (way == QLatin1String("elsewhere")) {
            const int before = m_other->presses;
            QVERIFY(clickAt(m_otherFrame.center()));
            QTRY_VERIFY_WITH_TIMEOUT(tip().isEmpty(), 5000);
            // The press was not taken from the window it landed on.
            QTRY_COMPARE_WITH_TIMEOUT(m_other->presses, before + 1, 5000);
        } else {
            QVERIFY(closeCaptureBar());
            QTRY_VERIFY_WITH_TIMEOUT(tip().isEmpty(), 5000);
        }
        QCOMPARE(stored(shownKey), QVariant(true));

        // The next bar of the same run comes alone.
        QVERIFY(closeCaptureBar());
        QVERIFY(openCaptureBar());
        QVERIFY(noTipComes());
        QVERIFY(closeCaptureBar());
    }

    // One callout at a time: the bar's tip takes the place of the first card's.
    void theFirstCardBringsItsTipAndTheBarsReplacesIt()
    {
        QVERIFY(start(true));
        // A capture of the next press may hide the tip for its grab: its place is read while it shows.
        std::optional<QRect> cardTip;
        const auto tipShows = [this, &cardTip] {
            const QStringList tips = tip();
            cardTip = tips.isEmpty() ? std::nullopt : windowGeometry(tips.first());
            return cardTip.has_value();
        };
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+3"), tipShows));
        QCOMPARE(stored(QStringLiteral("coachTipShown.quickAccess")), QVariant(true));
        // Over the card in the lower left corner.
        QVERIFY2(cardTip->center().x() < 520 && cardTip->center().y() > 540,
            qPrintable(QStringLiteral("%1, %2").arg(cardTip->center().x()).arg(cardTip->center().y())));

        QVERIFY(openCaptureBar());
        const auto overTheBar = [this] {
            const QStringList tips = tip();
            const QStringList bars = captureBar();
            const std::optional<QRect> bar = bars.isEmpty() ? std::nullopt : windowGeometry(bars.first());
            const std::optional<QRect> callout = tips.size() == 1 ? windowGeometry(tips.first()) : std::nullopt;
            return bar && callout && std::abs(callout->left() + 12 + 140 - bar->center().x()) <= 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(overTheBar(), 10000);
        QCOMPARE(stored(shownKey), QVariant(true));
        // Closing the bar takes its own tip, and no other comes back.
        QVERIFY(closeCaptureBar());
        QTRY_VERIFY_WITH_TIMEOUT(tip().isEmpty(), 5000);
    }

    void theTipDoesNotComeBackAfterARestart()
    {
        QVERIFY(stored(shownKey).toBool());
        QVERIFY(start(false));
        QVERIFY(openCaptureBar());
        QVERIFY(noTipComes());
        QVERIFY(closeCaptureBar());
    }
};

QTEST_MAIN(CoachTipsDesktopTest)
#include "tst_coachtips_desktop.moc"
