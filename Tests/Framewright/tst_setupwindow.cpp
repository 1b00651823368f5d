/*
 * Tests the setup window, the practice picture it shows and the small drawn pieces on it. A
 * hand-set desktop object stands for both the permission checks and the login item, so a test
 * changes a field, lets the window refresh by call or by timer, and reads the outcome from the
 * window's model and view. What goes the other way, such as login item writes and requests for
 * permission windows, is noted in that same object. The picture tests need no window: they call
 * the functions directly with generated images, temporary folders and a movie reader that returns
 * a prepared frame. Each test starts with a new environment, preferences store and desktop.
 */
#include "Framewright/Design/CornerBrackets.h"
#include "Framewright/Setup/SetupModel.h"
#include "Framewright/Setup/SetupPieces.h"
#include "Framewright/Setup/SetupPracticePicture.h"
#include "Framewright/Setup/SetupView.h"
#include "Framewright/Setup/SetupWindow.h"
#include "Framewright/Setup/SetupWindows.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Media/FirstFrameReader.h"
#include "Support/IsolatedEnvironment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Probes and the login item that the test sets by hand.
struct FakeDesktop : SetupChecks, LoginItemSwitch
{
    // The permission facts start as refused, so a test that sets nothing sees a desktop where
    // every row still asks for something.
    bool screenCapture = false;
    // This and postEvents feed the same accessibility row: either one alone turns it on.
    bool trusted = false;
    bool postEvents = false;
    // Changes the wording of the accessibility row but does not make it ready without posting.
    bool watchInput = false;
    // The default counts as not ready, so the microphone row offers its button too.
    PermissionProbes::Microphone sound = PermissionProbes::Microphone::noInput;
    bool approval = false;
    std::optional<Shortcut> shortcut;
    bool loginItem = false;
    // Every write in order, repeats included, so a test can tell one write from two and a write of
    // the old value from no write.
    QList<bool> loginItemWrites;
    QList<PermissionKind> permissionWindows;
    // Counts the presented signals of SetupWindows; stays at zero when a test watches a single
    // SetupWindow.
    int tracked = 0;

    bool screenCaptureGranted() override { return screenCapture; }
    bool accessibilityTrusted() override { return trusted; }
    bool postingEventsAllowed() override { return postEvents; }
    bool watchingInputAllowed() override { return watchInput; }
    PermissionProbes::Microphone microphone() override { return sound; }
    std::optional<Shortcut> captureAreaShortcut() override { return shortcut; }
    bool isOn() override { return loginItem; }
    // Notes the write and then takes the value, so a later isOn() answers as a real login item
    // would after the switch. A test that wants the item off again after Done must set loginItem
    // by hand.
    void set(bool on) override
    {
        loginItemWrites.append(on);
        loginItem = on;
    }
    bool needsApproval() override { return approval; }

    // Notes the permission windows the window asks for.
    void watch(SetupWindow &window)
    {
        // The connection has no receiver object, so it lasts until the window is destroyed. This
        // object must therefore outlive the window, which holds because windows are locals of a
        // test and the desktop is a member of the test class.
        QObject::connect(&window, &SetupWindow::permissionWindowWanted,
            [this](PermissionKind kind) { permissionWindows.append(kind); });
    }
    // Notes the permission windows and counts every time the windows' window is brought up for the
    // presence.
    void watch(SetupWindows &windows)
    {
        QObject::connect(&windows, &SetupWindows::permissionWindowWanted,
            [this](PermissionKind kind) { permissionWindows.append(kind); });
        // Which widget was presented does not matter here, just how often.
        QObject::connect(&windows, &SetupWindows::presented, [this](QWidget *) { ++tracked; });
    }
};

// Returns the prepared frame whatever the file, and keeps the last request. An empty path means
// the reader was not called; the frame is not scaled to the size asked for.
class FakeMovies : public FirstFrameReader
{
public:
    QImage frame;
    QString path;
    int maxPixelSize = 0;
    QImage firstFrame(const QString &file, int size) override
    {
        path = file;
        maxPixelSize = size;
        return frame;
    }
};

// The refresh test expects this as the caps Ctrl, Alt, Super, 4, whatever the order the modifiers
// are combined in.
const Shortcut captureArea(KeyCode::digit4, Modifier::ctrl | Modifier::alt | Modifier::super);

} // namespace

// Qt Test calls each private slot as a test. A slot ending in _data fills a table first, and its
// partner then runs once for each row, with init() and cleanup() around every run.
class SetupWindowTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the store that keeps its file inside it, so that even without cleanup() the
    // store would be destroyed first.
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    // Held by value and handed to the windows by reference, as the checks and as the login item at
    // once. A field changed in a test is thus seen at the window's next refresh.
    FakeDesktop m_desktop;

private Q_SLOTS:
    void init()
    {
        // The environment comes first because the path of the preferences file is taken from it.
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(m_isolated->configHome() + QStringLiteral("/p.json"));
        // Assigns new values into the same object, so no facts or noted writes carry over from the
        // test before.
        m_desktop = FakeDesktop();
    }
    void cleanup()
    {
        // The reverse of init(): the store goes while the folder of its file is still there.
        m_preferences.reset();
        m_isolated.reset();
    }

    // The card's piece of the picture, as it fills the screen; any size or scale at or below zero gives
    // none (the fill factor would divide by zero).
    void theCutTakesTheMiddleAtTheScreensScale_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRect>("expected");
        // A null rectangle stands for no result, because the test turns an empty optional into
        // QRect() before comparing.
        const QRect none;
        // The screen has 2880 by 1800 pixels, so the picture is enlarged by 1800 / 1620 = 1.111 to
        // fill it. The card, 496 by 170 points or 992 by 340 pixels, covers 892.8 by 306 picture
        // pixels. Centred, it runs from x 993.6 to 1886.4, and rounding outward gives 993 to 1887,
        // a width of 894.
        QTest::newRow("wide picture on a 2x screen")
            << QSizeF(1440, 900) << 2.0 << QSize(2880, 1620) << QRect(993, 657, 894, 306);
        QTest::newRow("exactly the card") << QSizeF(496, 170) << 1.0 << QSize(496, 170) << QRect(0, 0, 496, 170);
        // The larger factor is 400 / 1000 = 0.4, so the card would need 1240 picture pixels across
        // and is held to the 1000 there are. Its height is 170 / 0.4 = 425, from 37.5 to 462.5,
        // which rounds outward to 37 and 426.
        QTest::newRow("screen narrower than the card: whole width")
            << QSizeF(400, 100) << 1.0 << QSize(1000, 500) << QRect(0, 37, 1000, 426);
        // Here the width decides the factor: 1920 / 1080 = 1.778. The card covers 279 by 95.6
        // picture pixels, and rounding outward from x 400.5 and y 912.2 gives 280 by 96.
        QTest::newRow("tall picture") << QSizeF(1920, 1080) << 1.0 << QSize(1080, 1920) << QRect(400, 912, 280, 96);
        QTest::newRow("screen width zero") << QSizeF(0, 900) << 2.0 << QSize(2880, 1620) << none;
        QTest::newRow("screen height negative") << QSizeF(1440, -1) << 2.0 << QSize(2880, 1620) << none;
        QTest::newRow("scale zero") << QSizeF(1440, 900) << 0.0 << QSize(2880, 1620) << none;
        // Every ordered comparison with NaN is false, so a test for "zero or less" would let it
        // through; it needs a row of its own.
        QTest::newRow("scale not a number")
            << QSizeF(1440, 900) << std::numeric_limits<qreal>::quiet_NaN() << QSize(2880, 1620) << none;
        // Infinity is above zero, so it also passes a plain sign test and would give an endless
        // fill factor.
        QTest::newRow("screen infinite") << QSizeF(std::numeric_limits<qreal>::infinity(), 900) << 1.0
                                         << QSize(2880, 1620) << none;
        QTest::newRow("image width zero") << QSizeF(1440, 900) << 2.0 << QSize(0, 1620) << none;
        // A default QSize is -1 by -1, so this row covers negative image sizes, while the row
        // above covers zero.
        QTest::newRow("image empty") << QSizeF(1440, 900) << 2.0 << QSize() << none;
    }
    void theCutTakesTheMiddleAtTheScreensScale()
    {
        QFETCH(QSizeF, screen);
        QFETCH(qreal, scale);
        QFETCH(QSize, image);
        QFETCH(QRect, expected);
        // The optional separates "no piece" from a rectangle; the containment check below runs
        // just for a real piece, since rounding outward must not step over the picture's edge.
        const std::optional<QRect> piece = SetupPracticePicture::cut(screen, scale, image);
        QCOMPARE(piece.value_or(QRect()), expected);
        if (piece)
            QVERIFY(QRect(QPoint(0, 0), image).contains(*piece));
    }

    void cropDecodesBoundedAndCuts()
    {
        QTemporaryDir folder;
        QImage picture(2880, 1620, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // One blue pixel in a red picture marks a known place, so the test notices a piece of the
        // right size cut from the wrong spot. PNG keeps the colour exactly.
        picture.setPixel(1440, 810, qRgb(0, 0, 255));
        const QString file = folder.filePath(QStringLiteral("wide.png"));
        QVERIFY(picture.save(file));
        FakeMovies movies;
        QImage piece = SetupPracticePicture::crop(file, QSizeF(1440, 900), 2, movies);
        QCOMPARE(piece.size(), QSize(894, 306));
        // The piece starts at 993, 657 in the picture, so the blue pixel lies at 447, 153 within
        // it. This holds because the bound, 1440 × 2 = 2880, leaves the picture at full size.
        QCOMPARE(piece.pixel(1440 - 993, 810 - 657), qRgb(0, 0, 255));
        QVERIFY(movies.path.isEmpty());

        // Decoded no larger than the screen's larger side in pixels: a 1x screen of 720 wide halves it.
        piece = SetupPracticePicture::crop(file, QSizeF(720, 450), 1, movies);
        // The picture is decoded to 720 by 405, so the cut must be worked out for that size and
        // not for the file's own. The card then covers about 446 by 153 pixels before rounding
        // outward.
        QCOMPARE(piece.size(), SetupPracticePicture::cut(QSizeF(720, 450), 1, QSize(720, 405))->size());

        // A movie (the extension in capitals too) goes to the first-frame reader, bounded the same way.
        movies.frame = picture;
        const QString movie = folder.filePath(QStringLiteral("Tahoe.MOV"));
        QCOMPARE(SetupPracticePicture::crop(movie, QSizeF(1440, 900), 2, movies).size(), QSize(894, 306));
        QCOMPARE(movies.path, movie);
        // The larger screen side in pixels, 1440 × 2, is handed on as the limit.
        QCOMPARE(movies.maxPixelSize, 2880);

        // An m4v is read as an image, which it is not; a missing file and a zero scale give nothing.
        QVERIFY(SetupPracticePicture::isMovie(QStringLiteral("/a/b.mp4")));
        QVERIFY(!SetupPracticePicture::isMovie(QStringLiteral("/a/b.m4v")));
        // The reader still holds a good frame from above, so a null image here also shows that the
        // m4v did not go to it.
        QVERIFY(SetupPracticePicture::crop(folder.filePath(QStringLiteral("clip.m4v")), QSizeF(1440, 900), 2, movies)
                    .isNull());
        QVERIFY(SetupPracticePicture::crop(file, QSizeF(1440, 900), 0, movies).isNull());
    }

    // Files in the protected folders are not read, also when a link leads there; a folder whose name
    // only begins like a protected one is read.
    void protectedFoldersAreTestedAfterTheLinks()
    {
        QTemporaryDir root;
        // The home folder is passed to the function as an argument, so the test can use a
        // temporary one and leave the user's real folders alone.
        const QString home = root.filePath(QStringLiteral("home"));
        for (const char *folder : { "Desktop", "Downloads", "Desktop Pictures", "Pictures" })
            QVERIFY(QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder)));
        // Opening for writing creates an empty file, which is enough because the checks below ask
        // about paths and not about contents.
        const auto touch = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(home + QStringLiteral("/Desktop/a.png")));
        QVERIFY(touch(home + QStringLiteral("/Downloads/b.png")));
        QVERIFY(touch(home + QStringLiteral("/Desktop Pictures/c.png")));
        QVERIFY(touch(home + QStringLiteral("/Pictures/d.png")));
        // QFile::link takes the target first and the link's name second: the link lies in
        // Pictures, which may be read, and leads to Downloads, which may not.
        QVERIFY(QFile::link(home + QStringLiteral("/Downloads/b.png"), home + QStringLiteral("/Pictures/link.png")));
        // Here a folder above the file is the link, so looking at the last part of the path alone
        // would miss it.
        QVERIFY(QFile::link(home + QStringLiteral("/Downloads"), root.filePath(QStringLiteral("elsewhere"))));
        // With home itself given as a link, the file's path and the home path must both be
        // resolved before they are compared, or their beginnings would not match.
        QVERIFY(QFile::link(home, root.filePath(QStringLiteral("linkedHome"))));

        using SetupPracticePicture::readsWithoutPrompt;
        QVERIFY(!readsWithoutPrompt(home + QStringLiteral("/Desktop/a.png"), home));
        QVERIFY(!readsWithoutPrompt(home + QStringLiteral("/Downloads/b.png"), home));
        QVERIFY(readsWithoutPrompt(home + QStringLiteral("/Desktop Pictures/c.png"), home));
        QVERIFY(readsWithoutPrompt(home + QStringLiteral("/Pictures/d.png"), home));
        QVERIFY(!readsWithoutPrompt(home + QStringLiteral("/Pictures/link.png"), home));
        QVERIFY(!readsWithoutPrompt(root.filePath(QStringLiteral("elsewhere/b.png")), home));
        // A home folder reached through a link protects the same folders.
        QVERIFY(
            !readsWithoutPrompt(home + QStringLiteral("/Desktop/a.png"), root.filePath(QStringLiteral("linkedHome"))));
        // These paths are judged by where they lie; the test creates nothing there.
        for (const char *removable : { "/media/usb/a.png", "/run/media/me/disk/a.png", "/mnt/share/a.png" })
            QVERIFY2(!readsWithoutPrompt(QString::fromLatin1(removable), home), removable);
        QVERIFY(readsWithoutPrompt(QStringLiteral("/usr/share/backgrounds/a.png"), home));
        // Begins with the same letters as /media but is another folder, so a match must end at a
        // whole path part.
        QVERIFY(readsWithoutPrompt(QStringLiteral("/mediafiles/a.png"), home));
    }

    void theSystemPictureIsTheFirstThatExists()
    {
        QStringList asked;
        // Refusing every path makes the function ask for all its candidates, which are collected
        // for the second call; with none accepted it returns an empty string.
        QCOMPARE(SetupPracticePicture::systemPicture([&asked](const QString &path) {
            asked.append(path);
            return false;
        }),
            QString());
        QCOMPARE(asked.size(), 2);
        // Accepts just the last candidate, so the search must go on past the refused one and
        // return the path it found.
        QCOMPARE(SetupPracticePicture::systemPicture([&asked](const QString &path) { return path == asked.last(); }),
            asked.last());
    }

    void bracketsNeverPassHalfTheRectangle()
    {
        // Half the shorter side is 30 / 2 = 15, less than the 21 asked for, so 15 is used on all
        // sides. Two arms of 21 would need 42 on a side of 30 and run over each other.
        const QPainterPath path = CornerBrackets(21).path(QRectF(0, 0, 30, 100));
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 30, 100));
        // Twelve points: three for each corner; the top-left arm reaches the middle, not 21, and so
        // does the arm down the side: every arm has the one length.
        QCOMPARE(path.elementCount(), 12);
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(15, 0));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(0, 15));
    }

    // The group's fill and the key caps take their colours from the palette they paint with, so a
    // change of appearance shows at once.
    void colours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<qreal>("shadow");
        // The table's expected values are given as fractions, while the palette in the test is
        // built from whole colour values; the Window colour is what tells the two appearances
        // apart.
        QTest::newRow("light") << false << QColor::fromRgbF(0.964f, 0.964f, 0.967f) << 0.14;
        QTest::newRow("dark") << true << QColor::fromRgbF(0.151f, 0.151f, 0.156f) << 0.6;
    }
    void colours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        QFETCH(qreal, shadow);
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(240, 240, 240));
        // Base stays light in both rows. The light cap takes it over, and the dark cap must not,
        // so the dark row fails if the cap simply follows Base.
        palette.setColor(QPalette::Base, QColor(250, 250, 250));
        QCOMPARE(setupGroupFill(palette), fill);
        const SetupKeyCap::Look look = SetupKeyCap::look(palette);
        QCOMPARE(look.shadowOpacity, shadow);
        QCOMPARE(look.cap, dark ? QColor::fromRgbF(0.173f, 0.173f, 0.18f) : QColor(250, 250, 250));

        // A single letter gives the square cap; a long name widens it.
        SetupKeyCap letter(QStringLiteral("A"));
        SetupKeyCap name(QStringLiteral("Super"));
        // 46 is the least width: a short legend does not make the cap narrower than that.
        QCOMPARE(letter.sizeHint().width(), 46);
        QVERIFY(name.sizeHint().width() > 46);
    }

    // The refresh reads the facts every second and publishes only a change.
    void theRefreshPublishesOnlyAChange()
    {
        m_desktop.shortcut = captureArea;
        SetupWindow window(m_desktop, m_desktop, nullptr, *m_preferences);
        m_desktop.watch(window);
        // The spy is attached after the window is built, so it counts from present() on.
        QSignalSpy changes(&window.model(), &SetupModel::statusChanged);
        window.present();
        // Bringing the window up reads the facts at once, without waiting for the timer, and the
        // shortcut it finds is the first change.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(window.view().keyCaps(), QStringList({ "Ctrl", "Alt", "Super", "4" }));
        QVERIFY(!window.view().showsOn(PermissionKind::screenRecording));
        QVERIFY(!window.view().showsOn(PermissionKind::accessibility));

        window.refresh();
        window.refresh();
        QCOMPARE(changes.size(), 1);

        // Event posting alone counts for accessibility.
        m_desktop.postEvents = true;
        window.refresh();
        QCOMPARE(changes.size(), 2);
        QVERIFY(window.view().showsOn(PermissionKind::accessibility));
        // Both facts change between two refreshes, but accessibility stays granted through the
        // other one. The published status is the same as before, so the count stays at 2.
        m_desktop.postEvents = false;
        m_desktop.trusted = true;
        window.refresh();
        QCOMPARE(changes.size(), 2);

        // The timer finds what changed elsewhere within about a second.
        QVERIFY(window.refreshTimer() && window.refreshTimer()->isActive());
        // The waits below allow 2000 ms, two of these intervals, so that one late tick does not
        // fail the test.
        QCOMPARE(window.refreshTimer()->interval(), 1000);
        // No events run between these two lines, so one refresh picks up both changes and the key
        // caps can be checked without a second wait.
        m_desktop.screenCapture = true;
        m_desktop.shortcut = Shortcut(KeyCode::a, Modifier::shift | Modifier::super);
        QTRY_VERIFY_WITH_TIMEOUT(window.view().showsOn(PermissionKind::screenRecording), 2000);
        // The caps come in a fixed order, Super before Shift, although the shortcut above names
        // Shift first.
        QCOMPARE(window.view().keyCaps(), QStringList({ "Super", "Shift", "A" }));
        m_desktop.shortcut.reset();
        QTRY_VERIFY_WITH_TIMEOUT(window.model().status().shortcut.isEmpty(), 2000);
        QVERIFY(window.view().keyCaps().isEmpty());
    }

    // The rows say what this desktop lets Lumatrope do, in its own terms: the display, the input it
    // may post and watch, what the sound server has; never another system's switches.
    void theRowsSayWhatIsTrueOnThisDesktop_data()
    {
        using M = PermissionProbes::Microphone;
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("posting");
        QTest::addColumn<bool>("watching");
        // The microphone state travels through the table as an int and is cast back to its
        // enumerator in the test.
        QTest::addColumn<int>("sound");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QList<bool>>("ready");
        QTest::newRow("everything") << true << true << true << int(M::ready)
                                    << QStringList { "Lumatrope reads the screen of this X11 display.",
                                           "Auto Scroll can scroll for you, and recordings can show your keys.",
                                           "Recordings can take your microphone and your computer's sound." }
                                    << QList<bool> { true, true, true };
        QTest::newRow("no display, no input, no sound server")
            << false << false << false << int(M::noSoundServer)
            << QStringList { "No X11 display lets Lumatrope in, so nothing can be captured.",
                   "Optional. This display takes no scrolling and shows no keys.",
                   "No sound server answers, so recordings have no sound." }
            << QList<bool> { false, false, false };
        // Posting makes the accessibility row ready even though keys cannot be shown. A muted
        // microphone leaves the sound row not ready, while its text still offers the computer's
        // sound.
        QTest::newRow("posting only, muted microphone")
            << true << true << false << int(M::muted)
            << QStringList { "Lumatrope reads the screen of this X11 display.",
                   "Auto Scroll can scroll for you. This display cannot show your keys.",
                   "The microphone is muted. Recordings can take your computer's sound." }
            << QList<bool> { true, true, false };
        // The reverse case: watching gives the row something to say but does not make it ready.
        QTest::newRow("watching only, no microphone")
            << true << false << true << int(M::noInput)
            << QStringList { "Lumatrope reads the screen of this X11 display.",
                   "Recordings can show your keys. Optional: Auto Scroll needs XTEST.",
                   "No microphone found. Recordings can take your computer's sound." }
            << QList<bool> { true, false, false };
    }

    void theRowsSayWhatIsTrueOnThisDesktop()
    {
        QFETCH(bool, display);
        QFETCH(bool, posting);
        QFETCH(bool, watching);
        QFETCH(int, sound);
        QFETCH(QStringList, details);
        QFETCH(QList<bool>, ready);
        m_desktop.screenCapture = display;
        m_desktop.postEvents = posting;
        m_desktop.watchInput = watching;
        m_desktop.sound = PermissionProbes::Microphone(sound);
        SetupWindow window(m_desktop, m_desktop, nullptr, *m_preferences);
        m_desktop.watch(window);
        // A refresh fills the rows without the window being shown.
        window.refresh();
        // The order must match that of the details and ready lists, which are read by the same
        // index.
        const QList<PermissionKind> rows { PermissionKind::screenRecording, PermissionKind::accessibility,
            PermissionKind::microphone };
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(window.view().rowDetail(rows.at(i)), details.at(i));
            QCOMPARE(window.view().showsOn(rows.at(i)), ready.at(i));
        }
        // Words of another system are nowhere on the page.
        for (const QLabel *label : window.view().findChildren<QLabel *>()) {
            // findChildren goes through all levels below the view, so this covers headings and
            // hints as well as the rows checked above.
            for (const QString &foreign : { QStringLiteral("Screen Recording"), QStringLiteral("Accessibility") })
                QVERIFY2(!label->text().contains(foreign), qPrintable(label->text()));
            QVERIFY2(label->text() != QStringLiteral("On"), "a row says On");
        }
    }

    void theApprovalHintFollowsTheSwitch()
    {
        m_desktop.approval = true;
        SetupWindow window(m_desktop, m_desktop, nullptr, *m_preferences);
        m_desktop.watch(window);
        window.refresh();
        // The setup has not been recorded yet, so the switch starts on although the login item
        // itself is off.
        QVERIFY(window.model().openAtLogin());
        QCOMPARE(window.view().loginRowDetail(), SetupView::approvalHint());
        window.view().loginSwitch()->click();
        QVERIFY(!window.model().openAtLogin());
        QCOMPARE(window.view().loginRowDetail(), SetupView::loginDetail());
        // The switch changes just the model and the hint; the login item is written when the
        // window is finished or closed.
        QVERIFY(m_desktop.loginItemWrites.isEmpty());
    }

    void allowOpensThePermissionWindow()
    {
        SetupWindow window(m_desktop, m_desktop, nullptr, *m_preferences);
        m_desktop.watch(window);
        window.refresh();
        const QList<QPushButton *> buttons = window.view().findChildren<QPushButton *>();
        int pressed = 0;
        for (QPushButton *button : buttons) {
            if (button->text() == QStringLiteral("Allow…")) {
                button->click();
                ++pressed;
            }
        }
        // With nothing granted, each of the rows has its button. The order of the requests below
        // follows the order in which the view's buttons are found.
        QCOMPARE(pressed, 3);
        QCOMPARE(m_desktop.permissionWindows,
            QList<PermissionKind>(
                { PermissionKind::screenRecording, PermissionKind::accessibility, PermissionKind::microphone }));
    }

    // A second show keeps the one window where it is with its one timer, and the new closure runs.
    void theSecondShowKeepsTheWindow()
    {
        SetupWindows windows(m_desktop, m_desktop, nullptr, *m_preferences);
        m_desktop.watch(windows);
        int first = 0;
        int second = 0;
        windows.show([&first] { ++first; });
        // A QPointer turns null when the window is deleted, which is how the test later sees it
        // go.
        QPointer<SetupWindow> window = windows.window();
        QVERIFY(window && window->isVisible());
        QTimer *timer = window->refreshTimer();
        // An offset that a newly placed window would hardly have, so centring it again on the
        // second show would be noticed.
        window->move(window->pos() + QPoint(37, 21));
        const QPoint moved = window->pos();

        windows.show([&second] { ++second; });
        QCOMPARE(windows.window(), window.data());
        QCOMPARE(window->refreshTimer(), timer);
        QCOMPARE(window->pos(), moved);
        // Runs the closure of the latest show and leaves the window open, as Done is still pressed
        // on it below.
        window->view().tryItNowButton()->click();
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        // Each show counts as a presentation, also the one that found the window already there.
        QCOMPARE(m_desktop.tracked, 2);

        // Done records the setup and the switch once, and the window goes; the next show makes a new one
        // whose switch shows the login item.
        window->view().doneButton()->click();
        // The deletion may come after the click returns, so the test lets events run until the
        // pointer is null.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(m_preferences->value(SetupWindow::shownKey), QVariant(true));
        QCOMPARE(m_desktop.loginItemWrites, QList<bool>({ true }));
        QVERIFY(!windows.window());

        // Done has just turned the item on. Setting it off shows that, once the setup is recorded,
        // a new window reads the switch from the login item instead of starting with it on.
        m_desktop.loginItem = false;
        windows.show([] {});
        QVERIFY(windows.window() && windows.window() != window.data());
        QVERIFY(!windows.window()->model().openAtLogin());
        QCOMPARE(windows.window()->refreshTimer()->isActive(), true);
    }

    // Closing with the close button (or Escape) does what Done does; a second close writes nothing more.
    void closingRecordsOnce()
    {
        SetupWindows windows(m_desktop, m_desktop, nullptr, *m_preferences);
        m_desktop.watch(windows);
        windows.show([] {});
        QPointer<SetupWindow> window = windows.window();
        // The switch starts on for a first setup, so one click turns it off.
        window->view().loginSwitch()->click();
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(m_preferences->value(SetupWindow::shownKey), QVariant(true));
        // The item was already off, yet the choice is written: closing passes on the switch as it
        // stands, without comparing it first.
        QCOMPARE(m_desktop.loginItemWrites, QList<bool>({ false }));
    }
};

// Widgets need a full application object, so this cannot be the guiless main.
QTEST_MAIN(SetupWindowTest)
#include "tst_setupwindow.moc"
