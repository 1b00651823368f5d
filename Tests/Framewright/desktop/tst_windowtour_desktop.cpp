/*
 * Builds the program's windows one test case at a time from fakes and an isolated home, and judges
 * how each one looks on the X server. Nearly all cases follow one path: set the palette, build the
 * window, wait until its contents are there, then pass it to look(), which saves a picture and
 * returns its findings as text. The findings of a case are gathered and asserted together at its
 * end, so one run reports them all. Environment and preferences are made anew for each data row,
 * while the media files are shared. Hover and click cases move the real pointer through xdotool.
 */
#include "../DictationFakes.h"
#include "../ManualClock.h"
#include "../NoteFakes.h"
#include "../ScreenshotSearchFixture.h"
#include "../SettingsFakes.h"
#include "../ShortcutFakes.h"
#include "Framewright/Design/AppIcon.h"
#include "Framewright/Design/ControlOutlines.h"
#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/NoticeDesktop.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Design/QuestionDialog.h"
#include "Framewright/Editor/EditorWindow.h"
#include "Framewright/Editor/MediaViewerWindow.h"
#include "Framewright/History/CaptureHistoryPanel.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Library/RecoveredCaptures.h"
#include "Framewright/Library/Window/LibraryWindow.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/Permissions/PermissionWindow.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Pins/PinBoard.h"
#include "Framewright/Pins/PinStrip.h"
#include "Framewright/Pins/PinWindow.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/CardButtons.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"
#include "Framewright/QuickAccess/QuickAccessStackController.h"
#include "Framewright/QuickAccess/QuickAccessStackView.h"
#include "Framewright/QuickAccess/TextToastController.h"
#include "Framewright/Recording/DrawingToolRow.h"
#include "Framewright/Recording/RecordBar.h"
#include "Framewright/Recording/RecordBarModel.h"
#include "Framewright/Recording/RecordingControlsParts.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "Framewright/Recording/RecordingPillModel.h"
#include "Framewright/RecordingHUD/RecordingPill.h"
#include "Framewright/Scrolling/ScrollingTips.h"
#include "Framewright/Search/ScreenshotSearchHUD.h"
#include "Framewright/Selection/WindowPickLabel.h"
#include "Framewright/Settings/AppearanceController.h"
#include "Framewright/Settings/SettingsServices.h"
#include "Framewright/Settings/SettingsWindow.h"
#include "Framewright/Settings/SystemKeysSheet.h"
#include "Framewright/Setup/SetupWindow.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/Shortcuts/SystemScreenshotKeys.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "Framewright/Updates/UpdateWindow.h"
#include "Framewright/Updates/WhatsNewPresenter.h"
#include "FramewrightCore/Gif/GIFEncoder.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/CoachTip.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Media/MediaReader.h"
#include "Platform/Updates/Updater.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/ControlEdges.h"
#include "Support/IsolatedEnvironment.h"
#include "Support/WindowFit.h"
#include "Support/WindowLook.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An updater that goes nowhere: the test says what it found.
class QuietUpdater : public Updater
{
public:
    QuietUpdater() : Updater(UpdaterSettings {}) { }
    // These requests do nothing, so no answer ever comes from the updater itself. update() plays
    // the answers by emitting found, progress and ready on this object, which lets it hold each
    // stage still for a picture.
    void check() override { }
    void download(const UpdateFeedItem &) override { }
    void cancel() override { }
    QString install(const QString &) override { return {}; }
    void fetchNotes(const UpdateFeedItem &) override { }

    // The version lies above the 2.3.1 that update() gives its controller, and the length of
    // 12,300,000 is also the total that update() passes with its progress signal. Change these
    // numbers together, or the offer and the progress no longer agree.
    static UpdateFeedItem offered()
    {
        UpdateFeedItem item;
        item.version = QStringLiteral("2.4.0");
        item.architecture = QStringLiteral("x86_64");
        item.length = 12'300'000;
        return item;
    }
};

// The selection's dim over a desktop of middle grey, painted rather than set as a palette, which the
// bar on it would inherit.
class DimmedDesktop : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x5a, 0x64, 0x70)); }
};

} // namespace

// A tour of the program's windows as a person sees them, in light and in dark: each is shown on the
// real X server, checked for cut-off text, squeezed or misplaced controls, text too faint on what is
// painted behind it and absurd sizes, and saved as a picture in the build tree (tour/). The glass
// windows run with and without a compositor (FW_COMPOSITOR=1).
class WindowTourDesktopTest : public QObject
{
    Q_OBJECT

private:
    // Made before m_preferences and released after it, because the preferences file lies under the
    // config home that this object provides.
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    // The palette from before the first case. The cases change the palette of the whole
    // application, so cleanup() puts this one back after each row.
    QPalette m_original;
    // A GIF and a movie, made once for every case that shows them.
    QTemporaryDir m_mediaFolder;
    // Paths inside m_mediaFolder, with the GIF ahead of the movie. The folder goes with the test
    // object, so the files can be added to a new library in one case after another.
    QStringList m_media;

    // Keeps the pictures of the two kinds of run apart by name. It looks at whether the variable
    // is present and not at its value, so FW_COMPOSITOR=0 gives the suffix as well, and it doesn't
    // ask the X server whether a compositor runs.
    static QString composited()
    {
        return qEnvironmentVariableIsSet("FW_COMPOSITOR") ? QStringLiteral("-composited") : QString();
    }

    // Two rows for the cases that vary in appearance alone. The column name has to stay "dark",
    // since the cases fetch it by that name with QFETCH. Cases with further columns declare their
    // own rows.
    static void addAppearances()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Sets the palette of the whole application, which reaches windows already open as well as
    // those made later. Most cases call it before building their window; library() also calls it
    // on an open one to test the change.
    static void setDark(bool dark)
    {
        QApplication::setPalette(dark ? AppearanceController::darkPalette() : AppearanceController::lightPalette());
    }

    // Looks at a shown window and saves its picture; the findings are returned for the caller to report.
    static QStringList look(QWidget *window, const QString &name)
    {
        // A null window is turned into a finding like one that never appears, so callers may pass
        // the result of a getter such as presenter.window() directly. The problem is returned and
        // not asserted, because a QVERIFY in a helper would leave the helper alone and let the
        // case carry on.
        if (!window || !QTest::qWaitForWindowExposed(window))
            return { name + QStringLiteral(": never shown") };
        // Anything posted by the show (layouts, deferred rebuilds) settles first.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // One picture serves the saved file and the checks that read pixels, so a finding can be
        // looked up in the very image it was made from.
        const QImage picture = WindowLook::picture(window);
        // The appearance is read from the current palette, not passed in, so a window switched
        // while open is filed under what it shows now. With the name "library-switched", a dark
        // palette and FW_COMPOSITOR set, the picture is called "library-switched-dark-composited".
        const QString dark = QApplication::palette().color(QPalette::Window).lightnessF() < 0.5
            ? QStringLiteral("dark")
            : QStringLiteral("light");
        // A picture that can't be saved ends the look here, and the checks below don't run for it.
        if (!WindowLook::save(picture, name + u'-' + dark + composited()))
            return { name + QStringLiteral(": picture not saved") };
        QStringList found;
        for (const QString &finding : WindowLook::findings(window, picture))
            found << name + QStringLiteral(": ") + finding;
        found << controlEdges(window, picture, name);
        found << fitFindings(window, picture, name);
        return found;
    }

    // Check boxes, switches, radio buttons and sliders a person can find: their edges, as painted,
    // stand out from what lies around them.
    static QStringList controlEdges(QWidget *window, const QImage &picture, const QString &name)
    {
        QStringList found;
        for (const QString &finding : ControlEdges::findings(window, picture))
            found << name + QStringLiteral(": ") + finding;
        return found;
    }

    // Where the window stands and whether its text is whole and readable on the glass behind it.
    static QStringList fitFindings(QWidget *window, const QImage &picture, const QString &name)
    {
        QStringList found;
        // Three lists are joined into one. Placement and cut text are judged from the window
        // itself; contrast also needs the picture, because it depends on what was really painted
        // behind the text.
        for (const QString &finding :
            WindowFit::placement(window) + WindowFit::cutText(window) + WindowFit::textContrast(window, picture))
            found << name + QStringLiteral(": ") + finding;
        return found;
    }

    // Lies under the data home of the current row, so each row starts with a library of its own.
    // Cases that open a library fill this folder first, then build a CaptureLibrary on the same
    // path and wait for recordsKnown() before using it.
    QString libraryRoot() const { return m_isolated->dataHome() + QStringLiteral("/Framewright"); }

    // True only if the program started, ended by itself within 20 seconds and returned 0. A
    // missing xdotool makes waitForFinished() fail, and the exit status is tested before the code
    // because the code means nothing after a crash.
    static bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // Success means that xdotool has finished, not that a window has already handled the movement.
    // Callers therefore follow it with a QTRY_ wait on the hover state they need. The coordinates
    // go to the X server as Qt gives them, which fits a scale factor of 1.
    static bool pointAt(const QPoint &global)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) });
    }

    // Window 0 stands for the whole screen, so this reads what is really displayed there, with
    // other windows and the desktop included. Converting to RGB32 gives every grab the same opaque
    // format, so that pixels can be compared directly.
    static QImage screenArea(const QRect &global)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The largest difference of a single colour channel at a single pixel. For (200, 80, 60)
    // against (190, 86, 60) the channels differ by 10, 6 and 0, so that pixel counts 10. A maximum
    // lets a thin ghost of a few pixels count in full where an average would hide it. Images of
    // unequal size give 255, the highest value there is, which exceeds each limit used here.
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

    // A GIF of four frames, and (where FFmpeg is there) a second of FFmpeg's test pattern as a movie.
    QStringList makeMedia() const
    {
        // Collects what could be made. A GIF encoder that can't be created or refuses a frame ends
        // the method with an empty list, before the movie is tried; without FFmpeg the list holds
        // the GIF alone.
        QStringList made;
        const QString gif = m_mediaFolder.filePath(QStringLiteral("clip.gif"));
        auto encoder = GIFEncoder::create(gif, 320, 200, GIFEncoderOptions(false, 0.8));
        if (!encoder)
            return made;
        // Four frames at 0.25 each add up to 1.0, the duration that mediaViewer() states for every
        // file. The movie is cut to one second for the same total.
        for (const QColor colour : { Qt::red, Qt::green, Qt::blue, Qt::yellow }) {
            // Four bytes a pixel make rows of 1,280 bytes with no padding, so the span handed to
            // the encoder is exactly 320 × 200 × 4 = 256,000 bytes of pixels.
            QImage frame(320, 200, QImage::Format_RGBA8888);
            frame.fill(colour);
            // A result that tests true means failure here, and the same goes for finish() below,
            // where the GIF is listed only when the result tests false.
            if (encoder->add(std::span<const quint8>(frame.constBits(), size_t(frame.sizeInBytes())), 0.25))
                return made;
        }
        if (!encoder->finish())
            made << gif;
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const QString movie = m_mediaFolder.filePath(QStringLiteral("clip.mp4"));
        if (!ffmpeg.isEmpty()) {
            QProcess make;
            // The pattern is generated by FFmpeg, so no input file is needed. Any new size must
            // keep both sides even, because yuv420p halves the colour planes in each direction and
            // libx264 refuses odd sizes with it.
            make.start(ffmpeg,
                { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x200:rate=10", "-t", "1", "-c:v",
                    "libx264", "-pix_fmt", "yuv420p", movie });
            // An FFmpeg without libx264 ends with an error code. The movie is then left out and
            // the tour goes on with the GIF, as it does where FFmpeg isn't installed.
            if (make.waitForFinished(30000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0)
                made << movie;
        }
        return made;
    }

    // Encodes a plain image in memory. The buffer writes straight into the byte array, so the
    // array is complete as soon as save() returns.
    static QByteArray png(const QSize &size, const QColor &colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // One capture of each kind the inspector tells apart, named for the tour's pictures.
    QList<std::pair<QString, LibraryItem>> fillLibraryWithKinds()
    {
        // A capture that can't be stored is left out without an assertion here, so callers check
        // what they got: libraryInspector() wants at least five kinds, and mediaViewer() wants at
        // least one that isn't an image.
        QList<std::pair<QString, LibraryItem>> kinds;
        LibraryHistoryStore store(libraryRoot());
        if (!store.prepare())
            return kinds;
        // All ages are counted back from this one moment, in whole minutes: 1 to 3 for the plain
        // images, 240 seconds or 4 minutes for the one with a note, and 5 onwards for the media.
        // No two captures share a time, which keeps their order fixed.
        const QDateTime now = QDateTime::currentDateTime();
        const auto image = [&](const QString &name, const QSize &size, LibraryCaptureSource source, int age) {
            const auto added = store.addImage(png(size, QColor(70, 130, 180)), size.width(), size.height(), source,
                std::nullopt, now.addSecs(-60 * age));
            if (added)
                kinds.append({ name, added.value() });
        };
        image(QStringLiteral("screenshot"), QSize(640, 400), LibraryCaptureSource::area, 1);
        image(QStringLiteral("scrolling"), QSize(640, 3200), LibraryCaptureSource::scrolling, 2);
        image(QStringLiteral("text"), QSize(500, 120), LibraryCaptureSource::text, 3);
        const auto noted = store.addImage(png(QSize(640, 400), QColor(120, 90, 160)), 640, 400,
            LibraryCaptureSource::window, std::nullopt, now.addSecs(-240));
        if (noted) {
            // The result can succeed and still hold no item, hence the two tests. The item kept is
            // the one that comes back with the note, since `noted` was read before the note
            // existed.
            const auto withNote = store.updateNote(
                QStringLiteral("The invoice for March, sent to the accountant on Friday"), noted->id);
            if (withNote && withNote.value())
                kinds.append({ QStringLiteral("note"), *withNote.value() });
        }
        // Goes on where the images stopped. The first media file is dated 300 seconds back and the
        // second 360, because age++ hands over the old value before raising it.
        int age = 5;
        for (const QString &file : std::as_const(m_media)) {
            const bool gif = file.endsWith(QStringLiteral(".gif"));
            const auto added = store.addMediaFile(
                file, std::nullopt, LibraryCaptureSource::recording, std::nullopt, now.addSecs(-60 * age++));
            if (added)
                kinds.append({ gif ? QStringLiteral("gif") : QStringLiteral("recording"), added.value() });
        }
        return kinds;
    }

    // Stores the same picture `count` times, ten minutes apart: 12 captures reach back 11 × 600
    // seconds, or 110 minutes. With a count of 0 the library is still prepared, so the empty
    // window opens on a library that exists and holds nothing. A failed QVERIFY marks the case as
    // failed but returns from this helper only.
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

    // A stack of one card of each colour, as the program shows captures. Kept to the end of the run:
    // taking the controller down under a shown panel is no road of the program's, which keeps its
    // stack as long as it runs.
    QuickAccessStackController &cardStackOf(const QList<QColor> &colours, QScreen *screen)
    {
        // Shared by all stacks of the run. It is static because the library controllers made below
        // are given it by reference and aren't deleted here, so it has to outlast this call.
        static StandInJournal journal;
        auto &library = *new StandInLibraryController(journal, m_isolated->dataHome() + QStringLiteral("/Library"));
        auto &clock = *new ManualClock;
        QuickAccessStackController::Environment environment = QuickAccessStackController::Environment::standard(&clock);
        environment.flightWindow = false;
        auto &stack = *new QuickAccessStackController(library, *m_preferences, environment);
        // The cards arrive in the order of the colours, each with a plain fill. cardStack() relies
        // on that fill when it recognises its card on the screen by colour alone.
        for (const QColor &colour : colours) {
            QImage image(800, 500, QImage::Format_RGB32);
            image.fill(colour);
            stack.show(
                new QuickAccessCard(image, std::nullopt, QSizeF(800, 500)), screen, QuickAccessArrival::landed, false);
        }
        return stack;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to be read before the first setDark(), or cleanup() would restore one of the tour's
        // own palettes.
        m_original = QApplication::palette();
        // As the program does at its start: the setup, update and permission windows show it.
        AppIcon::install();
        QVERIFY(!QApplication::windowIcon().isNull());
        // Installed before the first window is built, so that the whole tour is drawn with it.
        ControlOutlineStyle::install();
        QVERIFY(m_mediaFolder.isValid());
        m_media = makeMedia();
        // The movie may be missing, but with no media at all the viewer would have nothing to
        // show. A failure in initTestCase() stops the run before any case starts.
        QVERIFY(!m_media.isEmpty());
    }

    // QtTest calls this before every data row, not once per case, so the light row can't leave
    // preferences or captures behind for the dark one.
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
    }

    // QtTest calls this even after a failed row, so the palette is restored when a QVERIFY has
    // left the case early. The store is released before the environment whose folder holds its
    // file.
    void cleanup()
    {
        QApplication::setPalette(m_original);
        m_preferences.reset();
        m_isolated.reset();
    }

    void setup_data() { addAppearances(); }
    // An ordinary case in spite of its name. The hooks that QtTest calls by itself are
    // initTestCase(), init(), cleanup() and cleanupTestCase().
    void setup()
    {
        QFETCH(bool, dark);
        setDark(dark);
        // One object answers for both interfaces, which is why it is passed twice below. Its
        // answers are fixed, so the picture doesn't depend on the machine, and they are mixed:
        // some checks pass, while accessibility is refused and the microphone is muted. It is
        // declared before the window and so outlives it.
        struct Desktop : SetupChecks, LoginItemSwitch
        {
            bool screenCaptureGranted() override { return true; }
            bool accessibilityTrusted() override { return false; }
            bool postingEventsAllowed() override { return true; }
            bool watchingInputAllowed() override { return true; }
            PermissionProbes::Microphone microphone() override { return PermissionProbes::Microphone::muted; }
            std::optional<Shortcut> captureAreaShortcut() override { return std::nullopt; }
            bool isOn() override { return false; }
            void set(bool) override { }
            bool needsApproval() override { return false; }
        } desktop;
        SetupWindow window(desktop, desktop, nullptr, *m_preferences);
        window.present();
        const QStringList found = look(&window, QStringLiteral("setup"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void settings_data() { addAppearances(); }
    void settings()
    {
        QFETCH(bool, dark);
        setDark(dark);
        // The store from init() starts out empty. The defaults are registered before the shortcut
        // store and the window are built on it, so that both find them.
        FramewrightDefaults::registerDefaults(*m_preferences);
        ShortcutStore shortcuts(*m_preferences, noSystemShortcuts());
        FakeLoginItem loginItem;
        FakeSettingsDesktop desktop;
        desktop.granted = { PermissionKind::screenRecording, PermissionKind::accessibility, PermissionKind::keystrokes,
            PermissionKind::microphone, PermissionKind::camera };
        SettingsServices environment;
        environment.loginItem = &loginItem;
        environment.desktop = &desktop;
        environment.version = QStringLiteral("1.2.3");
        SettingsWindow window(SettingsPane::general, *m_preferences, shortcuts, environment);
        window.show();
        QStringList found;
        // The panes are listed by hand, so a new pane is toured only once it has a line here. The
        // second value ends up in the picture's name, such as "settings-quick-access-light".
        const QList<std::pair<SettingsPane, QString>> panes { { SettingsPane::general, QStringLiteral("general") },
            { SettingsPane::screenshots, QStringLiteral("screenshots") },
            { SettingsPane::quickAccess, QStringLiteral("quick-access") },
            { SettingsPane::recording, QStringLiteral("recording") },
            { SettingsPane::shortcuts, QStringLiteral("shortcuts") },
            { SettingsPane::about, QStringLiteral("about") } };
        for (const auto &[pane, name] : panes) {
            // A single window goes through all the panes, as it does when a person clicks through
            // them. look() lets the events of each change settle before it takes the picture.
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
        // FW_SOURCE_DIR has to be defined by the build as a quoted string, because the compiler
        // joins it with "/Resources" into one literal. The notes are thus read from the source
        // tree, not from an installed copy.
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
        // Centred on the screen, as the selection shows it.
        tips->adjustSize();
        // This needs the final size, so adjustSize() comes first. On a 1920 × 1080 screen at the
        // origin the centre is (959, 539); a panel of 400 × 300 has its own centre at (199, 149),
        // which puts its corner at (760, 390).
        tips->move(QGuiApplication::primaryScreen()->geometry().center() - tips->rect().center());
        tips->show();
        QStringList found;
        // Pages count from 0 and pictures from 1, so page 0 is saved as "scrolling-tips-1".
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
        // No card is given to open beside; popoversStayOnTheScreen() passes a widget in that
        // place. A true result doesn't mean the panel is there yet, hence the two waits that
        // follow.
        QVERIFY(fixture.controller->search(ScreenshotSearchFixture::picture(), nullptr, QUuid::createUuid(), [] {}));
        QTRY_VERIFY(fixture.controller->hud());
        QTRY_VERIFY(fixture.panelShown());
        QStringList found = look(fixture.controller->panel(), QStringLiteral("search-offer"));
        fixture.controller->choose(ScreenshotSearchController::Choice::words);
        found << look(fixture.controller->panel(), QStringLiteral("search-words"));
        // A search for the single letter "a" is expected to be turned down with a message, and the
        // wait below hangs on that message. Longer words could start a real search and leave the
        // problem unseen.
        fixture.controller->setWords(QStringLiteral("a"));
        fixture.controller->choose(ScreenshotSearchController::Choice::search);
        QTRY_VERIFY(fixture.controller->hud()->problemLabel()->isVisible());
        found << look(fixture.controller->panel(), QStringLiteral("search-words-problem"));
        // Ends the search before the findings are asserted, because a failing QVERIFY2 returns at
        // once and would skip anything after it. The other cases put their closing steps in the
        // same place.
        fixture.controller->cancel();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // `dark` is the palette the window is built with, and darkWhileOpen switches to dark once it
    // is on the screen. The last row therefore starts light and shows whether everything already
    // drawn follows the change.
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
        // The captures are written before CaptureLibrary is built on the same folder, so it finds
        // them when it first reads its records.
        fillLibrary(captures);
        setDark(dark);
        ShortcutStore shortcuts(*m_preferences, noSystemShortcuts());
        Thumbnails thumbnails(std::make_shared<MediaReader>());
        CapturePreview preview(&thumbnails);
        CaptureLibrary library(CaptureLibrary::Environment(), *m_preferences, libraryRoot());
        QTRY_VERIFY(library.recordsKnown());
        LibraryModel model(library);
        LibraryWindow window(model, thumbnails, preview, shortcuts, LibraryWindow::Environment());
        window.resize(LibraryWindow::contentSize);
        window.show();
        // The model fills after the library, so the wait comes before constFirst(), which must not
        // be called on an empty list. The click selects a capture, so the picture shows the window
        // with a selection.
        if (captures > 0) {
            QTRY_VERIFY(!model.displayed().isEmpty());
            model.click(model.displayed().constFirst().id, Qt::NoModifier);
        }
        if (darkWhileOpen) {
            // The switch has to reach a window that is already on the screen. Made any earlier, it
            // would be the same as building the window in dark.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            setDark(true);
        }
        // The "-switched" ending keeps this picture from replacing the one of the row that is dark
        // from the start, as both are filed under dark.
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
        QTRY_VERIFY(library.recordsKnown());
        CaptureHistoryPanel strip(CapturePlatform::session(), thumbnails, {});
        strip.show(library);
        QVERIFY(strip.panel());
        // The panel's opacity rises to 1.0 as it appears. A picture taken sooner could show faint
        // text that the contrast check would report.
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
        // Records the coach tip as already shown, before the stack is built, so that the cards are
        // pictured without it. cardStackFanned() does the same.
        QVERIFY(m_preferences->set(CoachTipSettings::shownKey(CoachTip::quickAccess), true));
        QScreen *screen = QGuiApplication::primaryScreen();
        // What the screen shows before the stack comes: where the stack shows nothing, this shows.
        const QImage desktop = screenArea(screen->geometry());

        QuickAccessStackController &stack = cardStackOf({ QColor(200, 80, 60) }, screen);
        QTRY_VERIFY(stack.panel() && stack.panel()->isVisible());
        QuickAccessStackView *view = stack.stackView();
        QVERIFY(view && !view->cardRects().isEmpty());
        // The view gives its rectangles in its own coordinates, while the pointer and the screen
        // grabs need global ones. Only the corner has to be mapped; the size stays the same.
        const QRect card(
            view->mapToGlobal(view->cardRects().constFirst().topLeft()), view->cardRects().constFirst().size());
        // The card has come to rest where the stack placed it.
        const auto cardShown = [&] { return screenArea(QRect(card.center(), QSize(1, 1))).pixelColor(0, 0); };
        // The card is filled with (200, 80, 60), so its red of 200 passes the limit of 150 once it
        // covers this point. The colour is read from the screen, which also covers the time a
        // compositor needs to show the card.
        QTRY_VERIFY2_WITH_TIMEOUT(cardShown().red() > 150,
            qPrintable(QStringLiteral("%1 at the card's middle, %2,%3")
                           .arg(cardShown().name())
                           .arg(card.center().x())
                           .arg(card.center().y())),
            10000);
        QVERIFY(pointAt(card.center()));
        QTRY_VERIFY(stack.model().hovering());
        // Takes the first button of this type in the panel's tree, and the rest of the case treats
        // it as the Copy button. Another QuickPillButton placed before it would be tested in its
        // place.
        auto *copy = stack.panel()->findChild<QuickPillButton *>();
        QVERIFY(copy);
        QTRY_VERIFY(copy->isVisible());
        QStringList found = look(stack.panel(), QStringLiteral("card-stack"));

        const bool translucent = stack.panel()->testAttribute(Qt::WA_TranslucentBackground);
        // Done only when the panel has no translucent background. Such a panel can't blend with
        // what lies under it, so anything it shows beside the card is its own doing, and the spot
        // must match the desktop grabbed beforehand.
        if (!translucent) {
            // Beside the card, inside the region that keeps the stack fanned.
            const QRect hover(view->mapToGlobal(view->hoverRegion().topLeft()), view->hoverRegion().size());
            // Two pixels inside the left edge of the hover region, level with the card's middle.
            // The check after it makes sure that the point misses the card: with the region
            // starting at 20 the point is at 22, and the card has to start further right.
            const QPoint beside(hover.left() + 2, card.center().y());
            QVERIFY(hover.left() + 2 < card.left());
            const QColor shown = screenArea(QRect(beside, QSize(1, 1))).pixelColor(0, 0);
            // The grab of the desktop starts at the screen's corner, so that corner is subtracted.
            // On a screen that begins at (1920, 0), the global point (1942, 500) is pixel (22,
            // 500) of the image.
            const QColor under = desktop.pixelColor(beside - screen->geometry().topLeft());
            const int apart = std::max({ std::abs(shown.red() - under.red()), std::abs(shown.green() - under.green()),
                std::abs(shown.blue() - under.blue()) });
            // Up to 6 levels in a channel are let through. Over a desktop of #404040, #464646
            // differs by 6 and passes, while #474747 differs by 7 and is reported.
            if (apart > 6)
                found << QStringLiteral("card-stack: the stack shows %1 beside its card, over the desktop's %2")
                             .arg(shown.name(), under.name());
        }

        const QRect pill(copy->mapToGlobal(QPoint()), copy->size());
        QVERIFY(pointAt(pill.center()));
        QTRY_VERIFY(copy->isHovering());
        // Press and release are sent apart, so that the pressed look can be examined in between.
        // xdotool presses wherever the pointer stands, which is why the case waits for the
        // button's hover state first.
        QVERIFY(xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
        QTRY_VERIFY(copy->isPressed());
        // The pill as the screen shows it once it stops changing: a compositor shows a change a frame
        // or more after the panel has drawn it.
        const auto settled = [&] {
            QImage last = screenArea(pill);
            QElapsedTimer still;
            still.start();
            // Any changed pixel restarts the count, and the wait ends after 250 ms without a
            // change. If the last change comes at 400 ms, the result is ready at about 650 ms. A
            // button that keeps changing is given up after 3 seconds.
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
            // Recorded as a finding and not asserted, so the case goes on with the last grab and
            // can still report the comparison.
            if (!settledDown)
                found << QStringLiteral("card-stack: the Copy button never stops changing");
            return last;
        };
        // Compares the button as it was drawn during the click with the same button drawn again
        // from nothing. Remains of an earlier step, such as an old label under a new one, are in
        // the first picture and gone from the second.
        const auto settledAfresh = [&](const QString &step) {
            const QImage drawn = settled();
            // repaint() redraws the whole panel at once, without waiting for the event loop. The
            // screen may follow later, so the second grab has to settle too.
            stack.panel()->repaint();
            const QImage afresh = settled();
            // Channel differences up to 24 are accepted as equal. The pair of pictures is saved
            // only beyond that, with the step in the name, so the fault can be seen side by side.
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
        // Takes the pointer off the stack and hides the panel. The controller from cardStackOf()
        // lives on after the case, so a panel left open would stand in the pictures and under the
        // pointer of later cases.
        QVERIFY(pointAt(screen->geometry().topLeft() + QPoint(5, 5)));
        stack.panel()->hide();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The inspector beside each kind of capture: its facts, its note, its recognised text.
    void libraryInspector_data() { addAppearances(); }
    void libraryInspector()
    {
        QFETCH(bool, dark);
        const QList<std::pair<QString, LibraryItem>> kinds = fillLibraryWithKinds();
        // Four images and the GIF make five, and the movie is a sixth where FFmpeg could make it.
        // A missing kind stops the case here instead of going unnoticed.
        QVERIFY(kinds.size() >= 5);
        setDark(dark);
        ShortcutStore shortcuts(*m_preferences, noSystemShortcuts());
        Thumbnails thumbnails(std::make_shared<MediaReader>());
        CapturePreview preview(&thumbnails);
        CaptureLibrary library(CaptureLibrary::Environment(), *m_preferences, libraryRoot());
        QTRY_VERIFY(library.recordsKnown());
        LibraryModel model(library);
        // With dictation and the note writer, as in the program, the pane has its note section.
        DictationService dictation(std::make_unique<FakeBackend>());
        FakeWriterBackend writing;
        LibraryWindow::Environment environment;
        environment.notes.dictation = &dictation;
        environment.notes.writing = &writing;
        LibraryWindow window(model, thumbnails, preview, shortcuts, environment);
        window.resize(LibraryWindow::contentSize);
        window.show();
        // The items have to be in the model before they are clicked by id, and the count shows
        // that all the stored captures have arrived.
        QTRY_COMPARE(model.displayed().size(), kinds.size());
        QStringList found;
        // A second store on the same folder, used only to find out where each capture's file lies.
        // It writes nothing.
        const LibraryHistoryStore store(libraryRoot());
        for (const auto &[name, item] : kinds) {
            model.click(item.id, Qt::NoModifier);
            // The preview at the top of the pane comes a moment later.
            const QString path = store.filePath(item);
            // The window is built with this same Thumbnails object, and its own request is what
            // fills the cache. The wait depends on the pane asking for the size of 512 used here;
            // if that size changes, this line has to follow, or it runs out after 10 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(!thumbnails.cachedImage(path, 512).isNull(), 10000);
            found << look(&window, QStringLiteral("library-inspector-") + name);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void editor_data() { addAppearances(); }
    void editor()
    {
        QFETCH(bool, dark);
        setDark(dark);
        LibraryItem item;
        item.id = QUuid::createUuid();
        item.createdAt = QDateTime::currentDateTime();
        item.source = LibraryCaptureSource::area;
        CaptureEditorHooks hooks;
        hooks.onSave = [](const EditorSave &) {};
        hooks.onClose = [](CaptureEditor *) {};
        hooks.onOCR = [](const QImage &, const std::optional<LibraryItem> &) {
            return QtFuture::makeReadyFuture(QStringLiteral("Lumatrope edits"));
        };
        QImage image(800, 500, QImage::Format_RGB32);
        image.fill(QColor(70, 130, 180));
        EditorWindow window(image, item, hooks, *m_preferences);
        window.show();
        QStringList found = look(&window, QStringLiteral("editor"));
        // Cropping starts within the call, so a plain QVERIFY is enough. The second picture is of
        // the same window with its crop controls.
        window.cropImage();
        QVERIFY(window.isCropping());
        found << look(&window, QStringLiteral("editor-crop"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void mediaViewer_data() { addAppearances(); }
    void mediaViewer()
    {
        QFETCH(bool, dark);
        const QList<std::pair<QString, LibraryItem>> kinds = fillLibraryWithKinds();
        setDark(dark);
        CaptureLibrary library(CaptureLibrary::Environment(), *m_preferences, libraryRoot());
        QTRY_VERIFY(library.recordsKnown());
        QStringList found;
        int shown = 0;
        for (const auto &[name, item] : kinds) {
            // Images belong to the editor, so just the GIF and the movie get a viewer here. The
            // count checked after the loop keeps the case from passing without having shown one.
            if (item.kind == LibraryMediaKind::image)
                continue;
            MediaViewerWindow viewer(item, library, *m_preferences);
            LibraryMediaInfo info;
            // Size and duration are written down as makeMedia() produced them, without reading the
            // file again. Only the file's length depends on the encoder, so that is taken from the
            // disk.
            info.pixelSize = QSize(320, 200);
            info.duration = 1.0;
            info.fileSize = QFileInfo(viewer.filePath()).size();
            QVERIFY(viewer.present(info, false));
            found << look(&viewer, QStringLiteral("media-viewer-") + name);
            viewer.close();
            ++shown;
        }
        QVERIFY(shown > 0);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The search's download step, with the model's files coming slowly from a server of the test's own.
    void searchDownload_data() { addAppearances(); }
    void searchDownload()
    {
        QFETCH(bool, dark);
        setDark(dark);
        ModelServer server;
        // Without a valid certificate authority there is no server to download from, so the row is
        // skipped and not failed.
        if (!server.authority.isValid())
            QSKIP("openssl is needed for the loopback server");
        ScreenshotSearchOptions options;
        options.installed = false;
        // With the stalling ending the files don't arrive completely, which keeps the download in
        // progress for as long as the picture and its checks take.
        options.store = server.setup(LoopbackHttpsServer::Route::Ending::stall);
        ScreenshotSearchFixture fixture(options);
        QVERIFY(fixture.controller->search(ScreenshotSearchFixture::picture(), nullptr, QUuid::createUuid(), [] {}));
        QTRY_VERIFY(fixture.panelShown());
        fixture.controller->choose(ScreenshotSearchController::Choice::download);
        QTRY_VERIFY(fixture.store->isDownloading());
        const QStringList found = look(fixture.controller->panel(), QStringLiteral("search-download"));
        fixture.controller->cancel();
        // The cancelled download may still need a moment to stop. Waiting for it here means that
        // it has ended before the fixture and then the server are destroyed.
        QTRY_VERIFY(!fixture.store->isDownloading());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Three cards, the pointer over them: the stack fans out.
    void cardStackFanned_data() { addAppearances(); }
    void cardStackFanned()
    {
        QFETCH(bool, dark);
        setDark(dark);
        QVERIFY(m_preferences->set(CoachTipSettings::shownKey(CoachTip::quickAccess), true));
        QScreen *screen = QGuiApplication::primaryScreen();
        QuickAccessStackController &stack
            = cardStackOf({ QColor(200, 80, 60), QColor(60, 160, 90), QColor(70, 110, 200) }, screen);
        QTRY_VERIFY(stack.panel() && stack.panel()->isVisible());
        QuickAccessStackView *view = stack.stackView();
        QTRY_COMPARE(view->cardRects().size(), 3);
        // Read while the cards are still stacked, since they move as soon as the stack fans out.
        // The pointer goes to where the card is now, which starts that movement.
        const QRect first = view->cardRects().constFirst();
        QVERIFY(pointAt(view->mapToGlobal(first.center())));
        QTRY_VERIFY(stack.model().hovering());
        QTRY_VERIFY(stack.model().fanned());
        // The fanned cards have come to rest.
        QList<QRect> last;
        QElapsedTimer still;
        still.start();
        // `last` starts empty, so the first look at the three cards counts as a change and starts
        // the clock. The positions then have to hold for 300 ms, within 5 seconds in all; a
        // picture taken sooner would catch the cards on their way.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (view->cardRects() != last) {
                    last = view->cardRects();
                    still.restart();
                }
                return still.elapsed() >= 300;
            },
            5000));
        const QStringList found = look(stack.panel(), QStringLiteral("card-stack-fanned"));
        QVERIFY(pointAt(screen->geometry().topLeft() + QPoint(5, 5)));
        stack.panel()->hide();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void textToast_data() { addAppearances(); }
    void textToast()
    {
        QFETCH(bool, dark);
        setDark(dark);
        TextToastController toasts;
        // Long enough to need more than a short line, so text that doesn't fit the toast is caught
        // by the check for cut text.
        toasts.show(QStringLiteral("Invoice Number 4711, due on the first of April, to be paid by bank transfer "
                                   "to the account named on the second page"));
        QTRY_VERIFY(toasts.toast() && toasts.toast()->isVisible());
        QStringList found = look(toasts.toast(), QStringLiteral("text-toast"));
        // Opens a second window apart from the toast, with a getter of its own, so it is waited
        // for and pictured separately.
        toasts.showFullText(QStringLiteral("Invoice Number 4711\nDue on the first of April"));
        QTRY_VERIFY(toasts.textWindow() && toasts.textWindow()->isVisible());
        found << look(toasts.textWindow(), QStringLiteral("text-window"));
        toasts.textWindow()->close();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // A pin with the pointer over it, which shows the strip of its controls.
    void pin_data() { addAppearances(); }
    void pin()
    {
        QFETCH(bool, dark);
        setDark(dark);
        PinBoard board;
        QImage image(480, 300, QImage::Format_RGB32);
        image.fill(QColor(70, 130, 180));
        PinWindow *pin = board.show(image, std::nullopt);
        QVERIFY(pin);
        // The window manager may place the pin somewhere else than asked. Its global position is
        // therefore used only after it is on the screen, or the pointer could miss it.
        QVERIFY(QTest::qWaitForWindowExposed(pin));
        QVERIFY(pointAt(pin->mapToGlobal(pin->rect().center())));
        QTRY_VERIFY(pin->strip() && pin->strip()->isVisible());
        // The strip fades in.
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(pin->strip()->graphicsEffect());
        // The strip is expected to fade through a QGraphicsOpacityEffect. With any other effect,
        // or none, the cast gives null and the case stops here instead of reading through it.
        QVERIFY(fade);
        QTRY_COMPARE(fade->opacity(), 1.0);
        const QStringList found = look(pin, QStringLiteral("pin"));
        QVERIFY(pointAt(QGuiApplication::primaryScreen()->geometry().topLeft() + QPoint(5, 5)));
        board.closeAll();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void update_data() { addAppearances(); }
    void update()
    {
        QFETCH(bool, dark);
        setDark(dark);
        // Sizes are written as the default locale writes numbers, and this one makes them the same
        // on every machine. cleanup() doesn't reset it, so it also holds for the cases that
        // follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto owned = std::make_unique<QuietUpdater>();
        // The controller takes the updater over in the next line. This pointer is kept to emit its
        // signals and is valid for as long as the controller lives.
        QuietUpdater *updater = owned.get();
        SelfUpdateController controller(std::move(owned), QStringLiteral("2.3.1"));
        // Stands in for quitting the program. It declines, so installNow() leaves the test running
        // and the installing stage can be pictured.
        controller.setQuit([] { return false; });
        UpdateWindow window(controller);
        controller.checkForUpdates();
        Q_EMIT updater->found(QuietUpdater::offered());
        window.show();
        QTRY_VERIFY(window.window() && window.window()->isVisible());
        QStringList found = look(window.window(), QStringLiteral("update-offered"));
        // 3,400,000 of 12,300,000 bytes is about 28 percent. The label is looked up first because
        // it may not exist until the window has moved on to its downloading content, and its text
        // has to contain a 3 before the picture is taken.
        Q_EMIT updater->progress(3'400'000, 12'300'000);
        QTRY_VERIFY(window.window()->findChild<QLabel *>(QStringLiteral("downloadText"))
            && window.window()->findChild<QLabel *>(QStringLiteral("downloadText"))->text().contains(u'3'));
        found << look(window.window(), QStringLiteral("update-downloading"));
        Q_EMIT updater->ready(QuietUpdater::offered());
        found << look(window.window(), QStringLiteral("update-ready"));
        controller.installNow();
        // The stage is awaited and not read at once, because it need not be reached within the
        // call to installNow().
        QTRY_COMPARE(controller.state().stage, UpdateController::Stage::installing);
        found << look(window.window(), QStringLiteral("update-installing"));
        window.close();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void permission_data()
    {
        // The kind travels as an int, so the column needs no metatype for PermissionKind, and
        // permission() casts it back. The row "screen, dark" leads to the picture
        // "permission-screen-dark".
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        const QList<std::pair<PermissionKind, QString>> kinds { { PermissionKind::screenRecording, "screen" },
            { PermissionKind::accessibility, "accessibility" }, { PermissionKind::keystrokes, "keystrokes" },
            { PermissionKind::microphone, "microphone" }, { PermissionKind::camera, "camera" } };
        for (const auto &[kind, name] : kinds) {
            QTest::addRow("%s, light", qPrintable(name)) << int(kind) << name << false;
            QTest::addRow("%s, dark", qPrintable(name)) << int(kind) << name << true;
        }
    }
    void permission()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(bool, dark);
        setDark(dark);
        // The callback says no for each kind it is asked about, so the window stays in its asking
        // state whatever the machine really allows.
        PermissionWindow window(PermissionKind(kind), [](PermissionKind) { return false; });
        window.show();
        const QStringList found = look(&window, QStringLiteral("permission-") + name);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The question before a take is thrown away.
    void discardQuestion_data() { addAppearances(); }
    void discardQuestion()
    {
        QFETCH(bool, dark);
        setDark(dark);
        QuestionDialog question(QStringLiteral("Discard this recording?"),
            QStringLiteral("The active take will be stopped and removed."), QStringLiteral("Discard"),
            QStringLiteral("Keep Recording"));
        // show() returns at once, so the case can look at the question while it is open and then
        // close it, with no answer given.
        question.show();
        const QStringList found = look(&question, QStringLiteral("discard-question"));
        question.close();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The record bar as the recording selection shows it, over a dimmed desktop, and its settings popover.
    void recordBar_data() { addAppearances(); }
    void recordBar()
    {
        QFETCH(bool, dark);
        setDark(dark);
        PermissionWindows windows([](PermissionKind) { return true; });
        RecordingInputs inputs(*m_preferences, windows, [](PermissionKind) { return true; });
        ShortcutStore shortcuts(*m_preferences, noSystemShortcuts());
        const CaptureDevice microphone { QStringLiteral("fw_mic"), QStringLiteral("Microphone") };
        const CaptureDevice camera { QStringLiteral("/dev/v4l/by-id/cam-a"), QStringLiteral("Webcam A") };
        RecordingControlsParts::Devices devices;
        // The device lists come from these functions, so the bar shows the same microphone and
        // camera on any machine and no hardware is asked. popoversStayOnTheScreen() uses empty
        // lists in the same places.
        devices.microphones = [microphone] { return QList<CaptureDevice> { microphone }; };
        devices.cameras = [camera] { return QList<CaptureDevice> { camera }; };
        devices.systemMicrophone = [microphone] { return std::optional<CaptureDevice>(microphone); };
        devices.systemCamera = [camera] { return std::optional<CaptureDevice>(camera); };
        RecordBarModel model(RecordingControlsParts { *m_preferences, inputs, shortcuts, devices, [] { return true; },
                                 [](PermissionKind) {}, nullptr },
            nullptr);
        model.setAreaSize(QSizeF(1280, 720));
        DimmedDesktop overlay;
        // The cast isn't checked at run time, so makeBar() has to go on returning a RecordBar.
        // With the overlay as its parent the bar is deleted along with it, and since the overlay
        // is declared after the model, that happens while the model still exists.
        auto *bar = static_cast<RecordBar *>(model.makeBar({}, {}, {}));
        bar->setParent(&overlay);
        bar->adjustSize();
        bar->move(40, 40);
        // Leaves 40 pixels free on the left, above and on the right, and 380 below the bar, where
        // there is room for the settings popover.
        overlay.resize(bar->width() + 80, bar->height() + 420);
        overlay.show();
        QStringList found = look(&overlay, QStringLiteral("record-bar"));
        bar->setShowsSettings(true);
        QTRY_VERIFY(bar->popover() && bar->popover()->isVisible());
        // The popover can be a window of its own or a child inside the overlay. A widget that is
        // its own window() is top-level and is pictured alone; otherwise the overlay is pictured
        // with the popover in it.
        if (bar->popover()->window() == bar->popover())
            found << look(bar->popover(), QStringLiteral("record-bar-settings"));
        else
            found << look(&overlay, QStringLiteral("record-bar-settings"));
        bar->setShowsSettings(false);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The record bar of an area that lies low on the screen: its settings open where every row can be
    // reached, and so does the search panel of a card in a stack at the screen's left edge.
    void popoversStayOnTheScreen_data() { addAppearances(); }
    void popoversStayOnTheScreen()
    {
        QFETCH(bool, dark);
        setDark(dark);
        PermissionWindows windows([](PermissionKind) { return true; });
        RecordingInputs inputs(*m_preferences, windows, [](PermissionKind) { return true; });
        ShortcutStore shortcuts(*m_preferences, noSystemShortcuts());
        RecordingControlsParts::Devices devices;
        devices.microphones = [] { return QList<CaptureDevice> {}; };
        devices.cameras = [] { return QList<CaptureDevice> {}; };
        devices.systemMicrophone = [] { return std::optional<CaptureDevice>(); };
        devices.systemCamera = [] { return std::optional<CaptureDevice>(); };
        RecordBarModel model(RecordingControlsParts { *m_preferences, inputs, shortcuts, devices, [] { return true; },
                                 [](PermissionKind) {}, nullptr },
            nullptr);
        model.setAreaSize(QSizeF(1280, 200));
        DimmedDesktop overlay;
        // Bypassing the window manager makes the position given below final. Otherwise it could
        // move the overlay up, and the bar would no longer lie low.
        overlay.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        auto *bar = static_cast<RecordBar *>(model.makeBar({}, {}, {}));
        bar->setParent(&overlay);
        bar->adjustSize();
        bar->move(20, 20);
        overlay.resize(bar->width() + 40, bar->height() + 40);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // bottom() is the last row inside the rectangle, hence the 1. With the last row at 1079
        // and an overlay 100 high, the top is 1079 + 1 - 100 = 980, so the overlay ends exactly on
        // row 1079.
        overlay.move(available.left() + 200, available.bottom() + 1 - overlay.height());
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        bar->setShowsSettings(true);
        QTRY_VERIFY(bar->popover() && bar->popover()->isVisible());
        QStringList found = look(bar->popover(), QStringLiteral("record-bar-settings-low"));
        bar->setShowsSettings(false);

        ScreenshotSearchOptions options;
        options.installed = false;
        ScreenshotSearchFixture fixture(options);
        QWidget card;
        card.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        // Ten pixels from the left edge there is no room for a panel on that side, so it has to
        // open elsewhere. Half the height of 180 is taken off the centre, which puts the card in
        // the middle of the screen's height.
        card.setGeometry(available.left() + 10, available.center().y() - 90, 220, 180);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(fixture.controller->search(ScreenshotSearchFixture::picture(), &card, QUuid::createUuid(), [] {}));
        QTRY_VERIFY(fixture.panelShown());
        found << look(fixture.controller->panel(), QStringLiteral("search-beside-left-stack"));
        // The card is declared after the fixture and so is destroyed first. The search that was
        // opened beside it is cancelled while it still exists.
        fixture.controller->cancel();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The sheet that takes over the desktop's screenshot keys, with the keys still held and with the
    // line that says where to look when no keyboard settings open.
    void systemKeysSheet_data() { addAppearances(); }
    void systemKeysSheet()
    {
        QFETCH(bool, dark);
        setDark(dark);
        // Holds each shortcut that the sheet would take over, so all of them still count as the
        // desktop's own.
        FakeSystemShortcuts held;
        for (const auto &key : SystemScreenshotKeys::takeOverKeys())
            held.keys.insert(key.shortcut);
        ShortcutStore shortcuts(*m_preferences, &held);
        FakeSettingsDesktop desktop;
        SettingsServices services;
        services.desktop = &desktop;
        SystemKeysSheet sheet(shortcuts, services);
        sheet.show();
        QStringList found = look(&sheet, QStringLiteral("system-keys"));
        QPushButton *open = nullptr;
        // The button is found by the start of its text, so words or dots after it don't matter. If
        // the label is reworded, `open` stays null and the check below says so.
        for (QPushButton *button : sheet.findChildren<QPushButton *>()) {
            if (button->text().startsWith(QStringLiteral("Open Keyboard Settings")))
                open = button;
        }
        QVERIFY(open);
        open->click();
        QCoreApplication::processEvents();
        found << look(&sheet, QStringLiteral("system-keys-where-to-look"));
        sheet.close();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The window picker's name over the brightest and the darkest of windows.
    void windowPickerLabel_data()
    {
        QTest::addColumn<QColor>("behind");
        QTest::addColumn<bool>("dark");
        // Three backgrounds in two appearances make six rows, named after the colour, such as
        // "#ffffff, light".
        for (const QColor &behind : { QColor(Qt::white), QColor(Qt::black), QColor(0x80, 0x80, 0x80) }) {
            QTest::addRow("%s, light", qPrintable(behind.name())) << behind << false;
            QTest::addRow("%s, dark", qPrintable(behind.name())) << behind << true;
        }
    }
    void windowPickerLabel()
    {
        QFETCH(QColor, behind);
        QFETCH(bool, dark);
        setDark(dark);
        QWidget backdrop;
        // The backdrop has to stand exactly where it is put, because the panel at (200, 200) must
        // lie over it; it covers 600 × 300 pixels from (100, 100). Its colour is set on its own
        // palette, so the application's light or dark palette is left as it was.
        backdrop.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        QPalette fill = backdrop.palette();
        fill.setColor(QPalette::Window, behind);
        backdrop.setPalette(fill);
        backdrop.setAutoFillBackground(true);
        backdrop.setGeometry(100, 100, 600, 300);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        auto *label = new WindowPickLabel;
        label->setLabel(QImage(), QStringLiteral("Text Editor"), QStringLiteral("invoice-march.txt — 1280 × 720"));
        HUDPanel panel(label, HUDPanel::screenSaver);
        // The label is to be seen and not clicked, so the pointer passes through it. The window
        // flags are set before the panel is shown, because changing them on a visible widget makes
        // Qt hide it.
        panel.setAttribute(Qt::WA_TransparentForMouseEvents);
        panel.setWindowFlag(Qt::WindowTransparentForInput);
        panel.setWindowFlag(Qt::X11BypassWindowManagerHint);
        panel.refit();
        panel.move(200, 200);
        panel.showOnTop();
        QTest::qWait(0);
        // mid(1) drops the "#" from the colour's name, which gives "window-picker-label-ffffff"
        // for white.
        const QStringList found = look(&panel, QStringLiteral("window-picker-label-") + behind.name().mid(1));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The notice of captures kept aside at the start says all of it.
    void recoveredNotice_data() { addAppearances(); }
    void recoveredNotice()
    {
        QFETCH(bool, dark);
        setDark(dark);
        // Puts the pointer far off any screen and asks for reduced motion, so the notice is
        // neither hovered nor caught in the middle of an animation.
        struct Still : NoticeDesktop
        {
            QPoint pointerLocation() override { return QPoint(-10000, -10000); }
            bool reduceMotion() override { return true; }
        } desktop;
        ManualClock clock;
        Notices notices(&clock, &desktop);
        // Two long paths, one of an image and one of a recording, give the notice plenty of text
        // to fit in.
        RecoveredCaptures::announce(
            { QStringLiteral("/home/user/.local/share/Framewright/Recovered/Screenshot 2026-03-02 at 10.12.44.png"),
                QStringLiteral("/home/user/.local/share/Framewright/Recovered/Recording 2026-03-02 at 10.14.02.mp4") },
            notices);
        QTRY_VERIFY(notices.transientPanel() && notices.transientPanel()->isVisible());
        const QStringList found = look(notices.transientPanel(), QStringLiteral("notice-recovered"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The pill of a take, paused and running, and with the drawing tools under it.
    void recordingPill_data()
    {
        // Drawing and paused are not combined in any row. The name picked in recordingPill() tests
        // drawing first, so such a row would be filed with the drawing pictures.
        QTest::addColumn<bool>("drawing");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("dark");
        QTest::newRow("running, light") << false << false << false;
        QTest::newRow("running, dark") << false << false << true;
        QTest::newRow("paused, light") << false << true << false;
        QTest::newRow("paused, dark") << false << true << true;
        QTest::newRow("drawing, light") << true << false << false;
        QTest::newRow("drawing, dark") << true << false << true;
    }
    void recordingPill()
    {
        QFETCH(bool, drawing);
        QFETCH(bool, paused);
        QFETCH(bool, dark);
        setDark(dark);
        RecordingPillModel model;
        model.setEnabled(true);
        // 83 seconds is 1 minute and 23 seconds, which fills both parts of the time.
        model.setSeconds(83);
        model.setPaused(paused);
        model.setHasMarks(drawing);
        model.setDrawing(drawing);
        // Asks the running system whether a compositor is there, unlike composited(), which goes
        // by the environment variable when it names the picture.
        auto *pill = new RecordingPill(model, nullptr, FloatingWindowHints::compositorRunning());
        // The drawing tools under the pill make it taller, so it gets a rectangle with rounded
        // corners in place of the capsule of the plain pill.
        HUDPanel panel(
            new GlassFrame(drawing ? GlassShape::roundedRect(16) : GlassShape::capsule(), pill), HUDPanel::floating);
        panel.refit();
        panel.move(200, 200);
        panel.showOnTop();
        const QString name = drawing ? QStringLiteral("recording-pill-drawing")
            : paused                 ? QStringLiteral("recording-pill-paused")
                                     : QStringLiteral("recording-pill");
        const QStringList found = look(&panel, name);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the private slots as cases.
// The include after it is required because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(WindowTourDesktopTest)
#include "tst_windowtour_desktop.moc"
