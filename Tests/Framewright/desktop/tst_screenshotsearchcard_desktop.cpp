// "Search this" on a quick-access card of the running program: a capture brings its card, the
// card's search button starts the program's one web search with the stand-in recognition program
// where the program looks for its runtime, and a recording xdg-open first on PATH takes the address.
// The card shows its search running while the stand-in works, and the offer panel comes up by the
// card.

#include "Framewright/RecordingOpener.h"
#include "Framewright/ScreenshotSearchFixture.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Search/ScreenshotSearchProvider.h"
#include "Platform/Paths/Paths.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cmath>

using namespace ProgramDriver;

class ScreenshotSearchCardTest : public QObject
{
    Q_OBJECT

    RecordingOpener m_opener;
    QTemporaryDir m_install;
    QString m_executable;
    QString m_runtime;
    QTemporaryDir m_record;
    QProcess m_program;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QuickAccessLayout m_layout { QuickAccessSize::medium };

    static QString cardTitle() { return QStringLiteral("Lumatrope Quick Access"); }
    QStringList cardWindows() const { return windowsTitled(m_program.processId(), cardTitle()); }
    QStringList searchPanels() const { return windowsTitled(m_program.processId(), QStringLiteral("Search this")); }

    // The front card's picture on screen, from the stack panel's frame.
    QRect frontCard(const QRect &panel) const
    {
        const int margin = int(m_layout.margin);
        return QRect(panel.left() + margin, panel.bottom() + 1 - margin - int(m_layout.height), int(m_layout.width),
            int(m_layout.height));
    }
    // The middle of the search button, in the bottom row of the revealed card.
    QPoint searchButton(const QRect &card) const
    {
        const QuickAccessControls &c = m_layout.controls;
        const int corner = int(std::lround(c.corner));
        return QPoint(card.center().x(), card.top() + card.height() - int(c.inset) - corner / 2);
    }
    // The strip of the card that holds its bottom row of controls.
    QRect bottomRow(const QRect &card) const
    {
        const int corner = int(std::lround(m_layout.controls.corner));
        return QRect(card.left(), card.bottom() - int(m_layout.controls.inset) - corner - 4, card.width(), corner + 8);
    }
    QImage grab(const QRect &area) const { return m_grabber->grabArea(area, false).image; }

    void behave(const QString &words, int delayMilliseconds)
    {
        QFile sidecar(m_runtime + QStringLiteral("/llama-mtmd-cli.mode"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sidecar.write(QStringLiteral("mode=slow\nvalue={\"query\":\"%1\"}\nrecord=%2\ndelay=%3\n")
                          .arg(words, m_record.path())
                          .arg(delayMilliseconds)
                          .toUtf8());
    }
    bool standInStarted() const { return QFile::exists(m_record.filePath(QStringLiteral("argv"))); }

    // Shapes without text on white: a picture the search does not turn down as blank.
    static QImage shapes()
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 60, 40));
        painter.drawEllipse(QRect(30, 40, 110, 110));
        painter.setBrush(QColor(40, 110, 190));
        painter.drawRect(QRect(170, 60, 100, 90));
        return image;
    }

    // How many pixels of two grabs of one area differ.
    static int differing(const QImage &one, const QImage &other)
    {
        if (one.size() != other.size())
            return std::max(one.width() * one.height(), 1);
        int count = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x)
                count += one.pixel(x, y) != other.pixel(x, y);
        }
        return count;
    }

    // Starts the program, takes a capture of shapes on screen and waits for its card; the card's
    // picture.
    std::optional<QRect> startWithACard()
    {
        m_opener.clear();
        QDir(m_record.path()).removeRecursively();
        if (!QDir().mkpath(m_record.path()) || !xdotool({ "mousemove", "900", "100" }))
            return std::nullopt;
        if (!startInstalledProgram(m_program, m_executable) || !closeLaunchLibraryWindow(m_program.processId()))
            return std::nullopt;
        const std::unique_ptr<PatternWindow> subject = PatternWindow::showAt(shapes(), QPoint(600, 250));
        if (!subject || !openSelectionOverlay(m_program.processId(), QStringLiteral("ctrl+alt+super+4")))
            return std::nullopt;
        if (!xdotool({ "mousemove", "610", "260", "mousedown", "1", "mousemove", "750", "350", "mousemove", "890",
                "440", "mouseup", "1" }))
            return std::nullopt;
        if (!QTest::qWaitFor([this] { return cardWindows().size() == 1; }, 20000))
            return std::nullopt;
        std::optional<QRect> panel;
        if (!QTest::qWaitFor([&] { return bool(panel = windowGeometry(cardWindows().value(0))); }, 10000))
            return std::nullopt;
        return frontCard(*panel);
    }

    // Rests the pointer on the card's picture, clear of its controls, so that they show.
    bool hover(const QRect &card)
    {
        return xdotool({ "mousemove", QString::number(card.center().x()), QString::number(card.top() + 30) });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        QVERIFY(markSetupShown());
        QVERIFY(markCoachTipsShown());
        {
            PreferencesStore preferences(PreferencesStore::standardFilePath());
            // The card waits for the test, not for its timer.
            QVERIFY(preferences.set(QStringLiteral("quickAccessAutoClose"), false));
            QVERIFY(preferences.set(ScreenshotSearchProviders::defaultsKey, QStringLiteral("duckDuckGo")));
        }
        m_executable = installProgram(m_install.path());
        QVERIFY(!m_executable.isEmpty());
        const QString runtime
            = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(Paths::searchRuntimeFolder());
        m_runtime = QDir::cleanPath(m_install.path() + QStringLiteral("/bin/") + runtime);
        QVERIFY(QDir().mkpath(m_runtime));
        const QString standIn = m_runtime + QStringLiteral("/llama-mtmd-cli");
        QVERIFY(QFile::copy(QStringLiteral(FW_SEARCH_STAND_IN), standIn));
        QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanup() { endProgram(m_program); }

    // Without the model the offer panel comes up by the card's corner of the screen, not in the
    // middle of it; Escape ends the search, and nothing runs or opens, wherever the pointer rests: the
    // stack gives up its own keys (Space, Escape) while its card's search panel is up.
    void withoutTheModelTheOfferComesUpByTheCard_data()
    {
        QTest::addColumn<bool>("pointerStays");
        QTest::newRow("pointer moved away") << false;
        QTest::newRow("pointer still on the card") << true;
    }

    void withoutTheModelTheOfferComesUpByTheCard()
    {
        QFETCH(bool, pointerStays);
        const std::optional<QRect> card = startWithACard();
        QVERIFY(card);
        QVERIFY(hover(*card));
        QVERIFY(pressUntilClicked(*card, [this] { return !searchPanels().isEmpty(); }));
        QTRY_COMPARE_WITH_TIMEOUT(searchPanels().size(), 1, 20000);
        std::optional<QRect> offer;
        QTRY_VERIFY_WITH_TIMEOUT(offer = windowGeometry(searchPanels().value(0)), 10000);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The stack stands in the lower left corner: the panel centres on it as far as the screen allows.
        QVERIFY2(offer->center().x() < screen.center().x() && offer->center().y() > screen.center().y(),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(offer->x())
                           .arg(offer->y())
                           .arg(offer->width())
                           .arg(offer->height())));
        if (!pointerStays)
            QVERIFY(xdotool({ "mousemove", "900", "100" }));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), searchPanels().value(0).toULongLong(), 10000);
        QVERIFY(pressKeys(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(searchPanels().isEmpty(), 10000);
        QVERIFY(m_opener.opened().isEmpty());
        QVERIFY(!standInStarted());
        QCOMPARE(cardWindows().size(), 1);
    }

    // With the model installed the card's search runs the stand-in with the capture: meanwhile the
    // card shows its search (the ring and "Searching…"), and the recognised words open at the engine.
    void withTheModelTheCardShowsItsSearchUntilTheWordsOpen()
    {
        ModelStoreSetup models;
        models.root = Paths::modelFolder();
        ScreenshotSearchFixture::layOut(models);
        behave(QStringLiteral("harbour crane"), 6000);
        const std::optional<QRect> card = startWithACard();
        QVERIFY(card);
        const QRect row = bottomRow(*card);
        const QImage plain = grab(row);
        QVERIFY(hover(*card));
        // The revealed card before any search: its controls are in, and it holds still.
        QImage before;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage now = grab(row);
                const bool still = !before.isNull() && now == before && differing(now, plain) > 0;
                before = now;
                return still;
            }(),
            10000);
        QVERIFY(pressUntilClicked(*card, [this] { return standInStarted(); }));
        QVERIFY(hover(*card));
        // While the stand-in works the card shows its search (the ring round it, "Searching…").
        QImage during;
        QTRY_VERIFY_WITH_TIMEOUT(differing(during = grab(row), before) > 0, 5000);
        QVERIFY(m_opener.opened().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened().size(), 1, 30000);
        QCOMPARE(m_opener.opened().first(),
            QString::fromLatin1(
                ScreenshotSearchFixture::address(QStringLiteral("harbour crane"), ScreenshotSearchProvider::duckDuckGo)
                    .toEncoded()));
        QVERIFY(!QImage(m_record.filePath(QStringLiteral("capture.png"))).isNull());
        // The search over, the ring goes: the row holds still and no longer shows the search.
        QImage last;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage now = grab(row);
                const bool still = now == last && differing(now, during) > 0;
                last = now;
                return still;
            }(),
            10000);
        QCOMPARE(cardWindows().size(), 1);
    }

private:
    // Clicks the card's search button, hovering first, until the program shows it took the click.
    bool pressUntilClicked(const QRect &card, const std::function<bool()> &taken)
    {
        const QPoint button = searchButton(card);
        // A click that did land starts the search, and a second one would stop it: the program is
        // given time to show it took the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!hover(card)
                || !xdotool({ "mousemove", QString::number(button.x()), QString::number(button.y()), "sleep", "0.3",
                    "click", "1" }))
                return false;
            if (QTest::qWaitFor(taken, 20000))
                return true;
        }
        return false;
    }
};

QTEST_MAIN(ScreenshotSearchCardTest)
#include "tst_screenshotsearchcard_desktop.moc"
