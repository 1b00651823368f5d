#include "../ManualClock.h"
#include "../ScreenshotSearchFixture.h"
#include "Framewright/History/CaptureHistoryPanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/Window/LibraryWindow.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/CardButtons.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/QuickAccess/QuickAccessStackView.h"
#include "Framewright/QuickAccess/Thumbnails.h"
#include "Framewright/Scrolling/ScrollingTips.h"
#include "Framewright/Search/ScreenshotSearchHUD.h"
#include "Framewright/Settings/AppearanceController.h"
#include "Framewright/Settings/SettingsEnvironment.h"
#include "Framewright/Settings/SettingsWindow.h"
#include "Framewright/Setup/SetupWindow.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "Framewright/Updates/WhatsNewPresenter.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/CoachTip.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Platform/Media/MediaReader.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/WindowLook.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QtTest>

// A tour of the program's windows as a person sees them, in light and in dark: each is shown on the
// real X server, checked for cut-off text, squeezed or misplaced controls, text too faint on what is
// painted behind it and absurd sizes, and saved as a picture in the build tree (tour/). The glass
// windows run with and without a compositor (FW_COMPOSITOR=1).
class WindowTourDesktopTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    QPalette m_original;

    static QString composited()
    {
        return qEnvironmentVariableIsSet("FW_COMPOSITOR") ? QStringLiteral("-composited") : QString();
    }

    static void addAppearances()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    static void setDark(bool dark)
    {
        QApplication::setPalette(dark ? AppearanceController::darkPalette() : AppearanceController::lightPalette());
    }

    // Looks at a shown window and saves its picture; the findings are returned for the caller to report.
    static QStringList look(QWidget *window, const QString &name)
    {
        if (!window || !QTest::qWaitForWindowExposed(window))
            return { name + QStringLiteral(": never shown") };
        // Anything posted by the show (layouts, deferred rebuilds) settles first.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage picture = WindowLook::picture(window);
        const QString dark = QApplication::palette().color(QPalette::Window).lightnessF() < 0.5
            ? QStringLiteral("dark")
            : QStringLiteral("light");
        if (!WindowLook::save(picture, name + u'-' + dark + composited()))
            return { name + QStringLiteral(": picture not saved") };
        QStringList found;
        for (const QString &finding : WindowLook::findings(window, picture))
            found << name + QStringLiteral(": ") + finding;
        return found;
    }

    QString libraryRoot() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    static bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    static bool pointAt(const QPoint &global)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) });
    }

    static QImage screenArea(const QRect &global)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    static int worstDifference(const QImage &one, const QImage &other)
    {
        if (one.size() != other.size())
            return 255;
        int worst = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x) {
                const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)) });
            }
        }
        return worst;
    }

    void fillLibrary(int count)
    {
        LibraryHistoryStore store(libraryRoot());
        QVERIFY(store.prepare());
        QImage image(640, 400, QImage::Format_RGB32);
        image.fill(QColor(70, 130, 180));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        for (int i = 0; i < count; ++i)
            QVERIFY(store.addImage(png, 640, 400, LibraryCaptureSource::area, std::nullopt,
                QDateTime::currentDateTime().addSecs(-600 * i)));
    }

private Q_SLOTS:
    void initTestCase() { m_original = QApplication::palette(); }

    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
    }

    void cleanup()
    {
        QApplication::setPalette(m_original);
        m_preferences.reset();
        m_isolated.reset();
    }

    void setup_data() { addAppearances(); }
    void setup()
    {
        QFETCH(bool, dark);
        setDark(dark);
        SetupWindow::Environment environment;
        environment.screenCaptureGranted = [] { return true; };
        environment.accessibilityTrusted = [] { return false; };
        environment.postingEventsAllowed = [] { return true; };
        environment.loginNeedsApproval = [] { return false; };
        environment.captureAreaShortcut = [] { return std::optional<Shortcut>(); };
        environment.loginItemIsOn = [] { return false; };
        environment.setLoginItem = [](bool) {};
        environment.showPermissionWindow = [](PermissionKind) {};
        environment.track = [](QWidget *) {};
        SetupWindow window(environment, *m_preferences);
        window.present();
        const QStringList found = look(&window, QStringLiteral("setup"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void settings_data() { addAppearances(); }
    void settings()
    {
        QFETCH(bool, dark);
        setDark(dark);
        FramewrightDefaults::registerDefaults(*m_preferences);
        ShortcutStore shortcuts(*m_preferences, ShortcutStore::Environment { [] { return QSet<Shortcut>(); }, [] {} });
        SettingsEnvironment environment;
        environment.loginItemIsOn = [] { return false; };
        environment.setLoginItem = [](bool) {};
        environment.loginNeedsApproval = [] { return false; };
        environment.chooseColor = [](const QColor &) { return std::optional<QColor>(); };
        environment.chooseFolder = [](const QString &) { return std::optional<QString>(); };
        environment.isGranted = [](PermissionKind) { return true; };
        environment.version = QStringLiteral("1.2.3");
        SettingsWindow window(SettingsPane::general, *m_preferences, shortcuts, environment);
        window.show();
        QStringList found;
        const QList<std::pair<SettingsPane, QString>> panes { { SettingsPane::general, QStringLiteral("general") },
            { SettingsPane::screenshots, QStringLiteral("screenshots") },
            { SettingsPane::quickAccess, QStringLiteral("quick-access") },
            { SettingsPane::recording, QStringLiteral("recording") },
            { SettingsPane::shortcuts, QStringLiteral("shortcuts") },
            { SettingsPane::about, QStringLiteral("about") } };
        for (const auto &[pane, name] : panes) {
            window.setPane(pane);
            found << look(&window, QStringLiteral("settings-") + name);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void whatsNew_data() { addAppearances(); }
    void whatsNew()
    {
        QFETCH(bool, dark);
        setDark(dark);
        WhatsNewPresenter presenter(
            *m_preferences, QStringLiteral(FW_SOURCE_DIR "/Resources"), QStringLiteral("0.1.0"));
        presenter.show();
        const QStringList found = look(presenter.window(), QStringLiteral("whats-new"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void scrollingTips_data() { addAppearances(); }
    void scrollingTips()
    {
        QFETCH(bool, dark);
        setDark(dark);
        auto *tips = new ScrollingTipsPanel(0, {}, {});
        tips->show();
        QStringList found;
        for (int page = 0; page < ScrollingTipsPanel::pageCount; ++page) {
            tips->setPage(page);
            found << look(tips, QStringLiteral("scrolling-tips-%1").arg(page + 1));
        }
        tips->close();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void searchSteps_data() { addAppearances(); }
    void searchSteps()
    {
        QFETCH(bool, dark);
        setDark(dark);
        ScreenshotSearchFixture fixture(ScreenshotSearchOptions { false, {}, std::chrono::seconds(20) });
        QVERIFY(fixture.controller->search(ScreenshotSearchFixture::picture(), nullptr, QUuid::createUuid(), [] {}));
        QTRY_VERIFY(fixture.controller->hud());
        QTRY_VERIFY(fixture.panelShown());
        QStringList found = look(fixture.controller->panel(), QStringLiteral("search-offer"));
        fixture.controller->choose(ScreenshotSearchController::Choice::words);
        found << look(fixture.controller->panel(), QStringLiteral("search-words"));
        fixture.controller->setWords(QStringLiteral("a"));
        fixture.controller->choose(ScreenshotSearchController::Choice::search);
        QTRY_VERIFY(fixture.controller->hud()->problemLabel()->isVisible());
        found << look(fixture.controller->panel(), QStringLiteral("search-words-problem"));
        fixture.controller->cancel();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void library_data()
    {
        QTest::addColumn<int>("captures");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("darkWhileOpen");
        QTest::newRow("empty, light") << 0 << false << false;
        QTest::newRow("empty, dark") << 0 << true << false;
        QTest::newRow("with captures, light") << 12 << false << false;
        QTest::newRow("with captures, dark") << 12 << true << false;
        QTest::newRow("with captures, dark chosen while open") << 12 << false << true;
    }
    void library()
    {
        QFETCH(int, captures);
        QFETCH(bool, dark);
        QFETCH(bool, darkWhileOpen);
        fillLibrary(captures);
        setDark(dark);
        ShortcutStore shortcuts(*m_preferences, ShortcutStore::Environment { [] { return QSet<Shortcut>(); }, [] {} });
        Thumbnails thumbnails(std::make_shared<MediaReader>());
        CapturePreview preview(&thumbnails);
        CaptureLibrary library(CaptureLibrary::Environment(), *m_preferences, libraryRoot());
        LibraryModel model(library);
        LibraryWindow window(model, thumbnails, preview, shortcuts, LibraryWindow::Environment());
        window.resize(LibraryWindow::contentSize);
        window.show();
        if (captures > 0) {
            QTRY_VERIFY(!model.displayed().isEmpty());
            model.click(model.displayed().constFirst().id, Qt::NoModifier);
        }
        if (darkWhileOpen) {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            setDark(true);
        }
        const QString name = captures > 0 ? QStringLiteral("library") : QStringLiteral("library-empty");
        const QStringList found = look(&window, darkWhileOpen ? name + QStringLiteral("-switched") : name);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void historyStrip_data() { addAppearances(); }
    void historyStrip()
    {
        QFETCH(bool, dark);
        fillLibrary(6);
        setDark(dark);
        Thumbnails thumbnails(std::make_shared<MediaReader>());
        CaptureLibrary library(CaptureLibrary::Environment(), *m_preferences, libraryRoot());
        CaptureHistoryPanel strip(thumbnails, {});
        strip.show(library);
        QVERIFY(strip.panel());
        QTRY_COMPARE(strip.panel()->windowOpacity(), 1.0);
        const QStringList found = look(strip.panel(), QStringLiteral("capture-history"));
        strip.close(false);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
    // A card of the stack with the pointer over it: where the stack shows
    // nothing the desktop shows (no box around the cards), and a clicked button's label, drawn step
    // by step as the click goes, looks as it does drawn afresh (no doubled, ghosted label).
    void cardStack_data() { addAppearances(); }
    void cardStack()
    {
        QFETCH(bool, dark);
        setDark(dark);
        QVERIFY(m_preferences->set(CoachTipSettings::shownKey(CoachTip::quickAccess), true));
        QScreen *screen = QGuiApplication::primaryScreen();
        // What the screen shows before the stack comes: where the stack shows nothing, this shows.
        const QImage desktop = screenArea(screen->geometry());

        static StandInJournal journal;
        auto &library = *new StandInLibraryController(journal, m_isolated->dataHome() + QStringLiteral("/Library"));
        auto &clock = *new ManualClock;
        QuickAccessStackController::Environment environment = QuickAccessStackController::Environment::standard(&clock);
        environment.flightWindow = false;
        // Kept to the end of the run: taking the controller down under a shown panel is no road of
        // the program's, which keeps its stack as long as it runs.
        auto &stack = *new QuickAccessStackController(library, *m_preferences, environment);
        QImage image(800, 500, QImage::Format_RGB32);
        image.fill(QColor(200, 80, 60));
        stack.show(
            new QuickAccessCard(image, std::nullopt, QSizeF(800, 500)), screen, QuickAccessArrival::landed, false);
        QTRY_VERIFY(stack.panel() && stack.panel()->isVisible());
        QuickAccessStackView *view = stack.stackView();
        QVERIFY(view && !view->cardRects().isEmpty());
        const QRect card(
            view->mapToGlobal(view->cardRects().constFirst().topLeft()), view->cardRects().constFirst().size());
        // The card has come to rest where the stack placed it.
        const auto cardShown = [&] { return screenArea(QRect(card.center(), QSize(1, 1))).pixelColor(0, 0); };
        QTRY_VERIFY2_WITH_TIMEOUT(cardShown().red() > 150,
            qPrintable(QStringLiteral("%1 at the card's middle, %2,%3")
                           .arg(cardShown().name())
                           .arg(card.center().x())
                           .arg(card.center().y())),
            10000);
        QVERIFY(pointAt(card.center()));
        QTRY_VERIFY(stack.model().hovering());
        auto *copy = stack.panel()->findChild<QuickPillButton *>();
        QVERIFY(copy);
        QTRY_VERIFY(copy->isVisible());
        QStringList found = look(stack.panel(), QStringLiteral("card-stack"));

        const bool translucent = stack.panel()->testAttribute(Qt::WA_TranslucentBackground);
        if (!translucent) {
            // Beside the card, inside the region that keeps the stack fanned.
            const QRect hover(view->mapToGlobal(view->hoverRegion().topLeft()), view->hoverRegion().size());
            const QPoint beside(hover.left() + 2, card.center().y());
            QVERIFY(hover.left() + 2 < card.left());
            const QColor shown = screenArea(QRect(beside, QSize(1, 1))).pixelColor(0, 0);
            const QColor under = desktop.pixelColor(beside - screen->geometry().topLeft());
            const int apart = std::max({ std::abs(shown.red() - under.red()), std::abs(shown.green() - under.green()),
                std::abs(shown.blue() - under.blue()) });
            if (apart > 6)
                found << QStringLiteral("card-stack: the stack shows %1 beside its card, over the desktop's %2")
                             .arg(shown.name(), under.name());
        }

        const QRect pill(copy->mapToGlobal(QPoint()), copy->size());
        QVERIFY(pointAt(pill.center()));
        QTRY_VERIFY(copy->isHovering());
        QVERIFY(xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
        QTRY_VERIFY(copy->isPressed());
        // The pill as the screen shows it once it stops changing: a compositor shows a change a frame
        // or more after the panel has drawn it.
        const auto settled = [&] {
            QImage last = screenArea(pill);
            QElapsedTimer still;
            still.start();
            const bool settledDown = QTest::qWaitFor(
                [&] {
                    const QImage now = screenArea(pill);
                    if (worstDifference(now, last) != 0) {
                        last = now;
                        still.restart();
                    }
                    return still.elapsed() >= 250;
                },
                3000);
            if (!settledDown)
                found << QStringLiteral("card-stack: the Copy button never stops changing");
            return last;
        };
        const auto settledAfresh = [&](const QString &step) {
            const QImage drawn = settled();
            stack.panel()->repaint();
            const QImage afresh = settled();
            if (worstDifference(drawn, afresh) > 24) {
                WindowLook::save(drawn, QStringLiteral("card-button-%1-drawn").arg(step) + composited());
                WindowLook::save(afresh, QStringLiteral("card-button-%1-afresh").arg(step) + composited());
                found << QStringLiteral("card-stack: the Copy button %1 differs from its fresh drawing").arg(step);
            }
        };
        settledAfresh(QStringLiteral("pressed"));
        QVERIFY(xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
        QTRY_VERIFY(!copy->isPressed());
        QTRY_VERIFY(copy->isDone());
        settledAfresh(QStringLiteral("clicked"));
        QVERIFY(pointAt(screen->geometry().topLeft() + QPoint(5, 5)));
        stack.panel()->hide();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_MAIN(WindowTourDesktopTest)
#include "tst_windowtour_desktop.moc"
