/*
 * Drives the recording bar's model, its widgets and the recording settings form against a real
 * preferences store in an isolated environment, with devices, permissions and live previews faked.
 * A test typically builds a Fixture, sets preferences, and makes a RecordBarModel or a
 * RecordingSettingsForm from Fixture::parts(); preference writes made afterwards reach the model,
 * bar or form without a further call. The fake previews write to one Journal held by the fixture,
 * so the counts outlive the objects they describe. The fixture has to be declared before the
 * model, bar or form, because these use its members and must be destroyed first.
 */
#include "Framewright/Capture/CaptureBar.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Recording/RecordBar.h"
#include "Framewright/Recording/RecordBarControls.h"
#include "Framewright/Recording/RecordBarModel.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "Framewright/Recording/RecordingSettingsForm.h"
#include "Framewright/Settings/AppearanceController.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "ShortcutFakes.h"
#include "ShownTexts.h"
#include "Support/IsolatedEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

using Key = RecordingSettings::Key;

// The fixture names this one as the system microphone. Its title is the plain word "Microphone",
// which is why the menu's default entry reads "Default (Microphone)".
const CaptureDevice fwMic { QStringLiteral("fw_mic"), QStringLiteral("Microphone") };
const CaptureDevice usbMic { QStringLiteral("usb"), QStringLiteral("USB Headset") };
// First in the camera list and also the system camera, so it is the one expected while no camera
// id is stored.
const CaptureDevice webcam { QStringLiteral("/dev/v4l/by-id/cam-a"), QStringLiteral("Webcam A") };
const CaptureDevice otherCam { QStringLiteral("/dev/v4l/by-id/cam-b"), QStringLiteral("Webcam B") };

// Previews that only count what is made of them.
struct Journal
{
    // Made and ended are counted apart, so a test can tell a bubble that was moved or reconfigured
    // from one that was replaced: after one change of camera, made is 2 and ended is 1.
    int bubblesMade = 0;
    int bubblesEnded = 0;
    int bubblesApplied = 0;
    int bubblePlacings = 0;
    int previewsMade = 0;
    int previewsEnded = 0;
    int previewSettings = 0;
    // Taken from the newest construction or setLevel() call, whichever came last.
    int lastLevel = 0;
};

// Stands in for the live bubble without a camera or a window. It holds the journal by reference
// and writes to it in its destructor, so the journal must outlive the bubble even after a test has
// taken the bubble out of the model.
class CountingBubble : public LiveCameraBubble
{
public:
    CountingBubble(Journal &journal, const QRectF &area, int level) : m_journal(journal), m_area(area)
    {
        m_journal.lastLevel = level;
    }
    ~CountingBubble() override { ++m_journal.bubblesEnded; }
    QRectF area() const override { return m_area; }
    void setArea(const QRectF &area) override
    {
        // Counted even if the area is unchanged. A count of zero therefore shows that the model
        // held the repeated area back, not that the fake ignored it.
        m_area = area;
        ++m_journal.bubblePlacings;
    }
    // The values are dropped; the tests ask only how often the model reconfigures a running
    // bubble.
    void apply(CameraShape, CameraSize, bool) override { ++m_journal.bubblesApplied; }
    void setLevel(int level) override { m_journal.lastLevel = level; }
    QWidget *window() const override { return nullptr; }

private:
    Journal &m_journal;
    QRectF m_area;
};

// Same arrangement as the bubble, but placings are not counted. The settings given at creation are
// not counted either, so previewSettings holds later changes alone.
class CountingKeys : public LiveKeysPreview
{
public:
    CountingKeys(Journal &journal, const QRectF &area) : m_journal(journal), m_area(area) { }
    ~CountingKeys() override { ++m_journal.previewsEnded; }
    QRectF area() const override { return m_area; }
    void setArea(const QRectF &area) override { m_area = area; }
    void setSettings(const RecordingSettings &) override { ++m_journal.previewSettings; }
    QWidget *window() const override { return nullptr; }

private:
    Journal &m_journal;
    QRectF m_area;
};

// The flags are plain members read at the time of the call, so a test can withdraw or grant access
// while a model is running. The model is handed a pointer to this object and the fixture keeps
// ownership.
class FakePreviews : public RecordBarPreviews
{
public:
    Journal journal;
    bool authorised = true;
    bool keysAllowed = true;
    QList<CaptureDevice> cameras { webcam, otherCam };

    bool cameraAuthorised() const override { return authorised; }
    // Uses the real selection code over the fake list, so the tests cover the rule for stored,
    // absent and default cameras instead of a copy of it.
    std::optional<CaptureDevice> camera(const std::optional<QString> &id) const override
    {
        return CaptureDevices::chooseCamera(cameras, id);
    }
    std::unique_ptr<LiveCameraBubble> makeCameraBubble(
        const CaptureDevice &, const RecordingSettings &, const QRectF &area, int level) override
    {
        // Counted here, while the end is counted in the bubble's destructor: made minus ended is
        // the number of bubbles alive.
        ++journal.bubblesMade;
        return std::make_unique<CountingBubble>(journal, area, level);
    }
    bool keystrokesAllowed() const override { return keysAllowed; }
    std::unique_ptr<LiveKeysPreview> makeKeysPreview(const QRectF &area, const RecordingSettings &) override
    {
        ++journal.previewsMade;
        return std::make_unique<CountingKeys>(journal, area);
    }
};

// One profile with every part the bar and the form need; permissions as the test says.
struct Fixture
{
    // The member order matters, as members are built from top to bottom and destroyed in reverse.
    // env comes first because the preferences path is taken from it, and preferences comes before
    // inputs and shortcuts, which are built on it.
    IsolatedEnvironment env;
    PreferencesStore preferences { env.configHome() + QStringLiteral("/preferences.json") };
    // One answer for whatever permission kind is asked about. Both lambdas below read it through
    // this when they are called, so changing it after construction takes effect.
    bool granted = true;
    PermissionWindows windows { [this](PermissionKind) { return granted; } };
    RecordingInputs inputs { preferences, windows, [this](PermissionKind) { return granted; } };
    ShortcutStore shortcuts { preferences, noSystemShortcuts() };
    FakePreviews previews;
    // Separate from granted: it answers only the callback that parts() passes on for the
    // keystrokes.
    bool keysTrusted = true;

    // The microphone list is copied into its lambda and so outlives the argument, while the trust
    // callback reads the fixture itself. Passing {} gives a machine that lists no microphone,
    // though systemMicrophone still answers fw_mic.
    RecordingControlsParts parts(QList<CaptureDevice> microphones = { fwMic, usbMic })
    {
        RecordingControlsParts::Devices devices;
        devices.microphones = [microphones] { return microphones; };
        devices.cameras = [] { return QList<CaptureDevice> { webcam, otherCam }; };
        devices.systemMicrophone = [] { return std::optional<CaptureDevice>(fwMic); };
        devices.systemCamera = [] { return std::optional<CaptureDevice>(webcam); };
        return RecordingControlsParts { preferences, inputs, shortcuts, devices, [this] { return keysTrusted; },
            [](PermissionKind) {}, nullptr };
    }
};

// Lists the checked entries in menu order, as the menu holds them at that moment. Callers emit
// aboutToShow first, as opening the menu would.
QStringList ticked(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            titles.append(action->text());
    }
    return titles;
}

// The contrast ratio of two opaque colours, as the accessibility guidelines define it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Alpha is ignored here, so a translucent colour has to be blended with what lies under it
    // before it is compared.
    const auto luminance = [](const QColor &c) {
        // Turns a gamma-encoded sRGB channel back into linear light: a straight line near black, a
        // power curve above it. The weights below need linear values.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// A slot whose name ends in _data fills a table for the slot of the same name without that ending,
// which Qt Test then runs once per row.
class RecordBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSameAreaTwiceDoesNothing()
    {
        Fixture f;
        f.preferences.set(Key::camera, true);
        RecordBarModel model(f.parts(), &f.previews);
        model.areaChanged(QRectF(10, 10, 400, 300));
        QCOMPARE(f.previews.journal.bubblesMade, 1);
        QCOMPARE(f.previews.journal.lastLevel, RecordBarPreviews::choosingLevel);
        QCOMPARE(model.cameraDeviceID(), webcam.id);
        model.areaChanged(QRectF(10, 10, 400, 300));
        // The bubble got its first area through its constructor, which is not a placing, so the
        // count is still zero unless the repeated area was passed on.
        QCOMPARE(f.previews.journal.bubblePlacings, 0);
        model.areaChanged(QRectF(20, 10, 400, 300));
        QCOMPARE(f.previews.journal.bubblePlacings, 1);
        QCOMPARE(f.previews.journal.bubblesMade, 1);
    }

    // The counts are read straight after the writes, with no event loop run in between, so a
    // preference change has to reach the bubble before set() returns.
    void settingsChangesReconfigureOrRemakeTheBubble()
    {
        Fixture f;
        f.preferences.set(Key::camera, true);
        RecordBarModel model(f.parts(), &f.previews);
        model.areaChanged(QRectF(0, 0, 400, 300));
        // Shape, size and mirroring reconfigure the running bubble; any other key does too, cheaply.
        f.preferences.set(Key::cameraShape, QStringLiteral("roundedSquare"));
        f.preferences.set(Key::mirror, false);
        f.preferences.set(Key::gifFPS, qint64(20));
        QCOMPARE(f.previews.journal.bubblesMade, 1);
        // Three writes, three calls: the GIF frame rate counts too, although it does not concern
        // the bubble. Making the bubble is not an apply.
        QCOMPARE(f.previews.journal.bubblesApplied, 3);
        // Another camera ends the old bubble and makes one for it.
        f.preferences.set(Key::cameraID, otherCam.id);
        QCOMPARE(f.previews.journal.bubblesEnded, 1);
        QCOMPARE(f.previews.journal.bubblesMade, 2);
        QCOMPARE(model.cameraDeviceID(), otherCam.id);
        // Off: no bubble; the device is remembered.
        f.preferences.set(Key::camera, false);
        QVERIFY(!model.cameraBubble());
        QCOMPARE(model.cameraDeviceID(), otherCam.id);
    }

    // Changing the fake's permission flags sends no signal. A model that was refused access finds
    // out only when something else makes it look again.
    void noBubbleWithoutCameraAccessAndNoPreviewWithoutKeyAccess()
    {
        Fixture f;
        f.previews.authorised = false;
        f.previews.keysAllowed = false;
        f.preferences.set(Key::camera, true);
        f.preferences.set(Key::showKeystrokes, true);
        RecordBarModel model(f.parts(), &f.previews);
        model.areaChanged(QRectF(0, 0, 400, 300));
        QVERIFY(!model.cameraBubble());
        QVERIFY(!model.keysPreview());
        // Once the keys can be watched, the next change of any setting shows the preview.
        f.previews.keysAllowed = true;
        f.preferences.set(Key::gifFPS, qint64(20));
        QVERIFY(model.keysPreview());
        f.preferences.set(Key::keystrokeLook, QStringLiteral("dark"));
        QCOMPARE(f.previews.journal.previewsMade, 1);
        // The frame rate write made the preview and the look write reconfigured it, so one preview
        // and one settings call are expected.
        QCOMPARE(f.previews.journal.previewSettings, 1);
    }

    // takeCameraBubble() hands ownership to the caller, so close() can end only the keystroke
    // preview, which the model still holds.
    void closeAfterTheTakeTookTheBubble()
    {
        Fixture f;
        f.preferences.set(Key::camera, true);
        f.preferences.set(Key::showKeystrokes, true);
        RecordBarModel model(f.parts(), &f.previews);
        model.areaChanged(QRectF(0, 0, 400, 300));
        // Declared after the fixture and so destroyed before it, while the journal that its
        // destructor writes to still exists.
        std::unique_ptr<LiveCameraBubble> taken = model.takeCameraBubble();
        QVERIFY(taken);
        model.close();
        QCOMPARE(f.previews.journal.bubblesEnded, 0);
        QCOMPARE(f.previews.journal.previewsEnded, 1);
        // After close no change reaches the model.
        f.preferences.set(Key::camera, false);
        f.preferences.set(Key::camera, true);
        // Switching the camera off and on would have made a second bubble in a model that still
        // listened. The one counted is the bubble taken above.
        QCOMPARE(f.previews.journal.bubblesMade, 1);
    }

    void chosenDevice_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("listed") << "usb"
                                << "usb";
        QTest::newRow("empty is the default") << ""
                                              << "fw_mic";
        QTest::newRow("gone is the default") << "gone"
                                             << "fw_mic";
    }

    void chosenDevice()
    {
        QFETCH(QString, id);
        QFETCH(QString, chosen);
        Fixture f;
        RecordBarModel model(f.parts(), nullptr);
        // With two microphones listed, the rows for an empty and an unknown id fall back to the
        // system microphone, so there is a device to dereference in each row.
        QCOMPARE(model.microphone(id)->id, chosen);
        RecordBarModel empty(f.parts({}), nullptr);
        // The fallback needs a listed device: with an empty list nothing is chosen, even though
        // the system microphone is still reported.
        QVERIFY(!empty.microphone(id));
    }

    void microphoneMenuTicks_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QString>("title");
        // Off leaves the whole menu without a tick, the "No Microphone" entry included, and the
        // title goes back to the general word although "usb" is stored.
        QTest::newRow("off") << false << "usb" << QStringList() << "Microphone";
        QTest::newRow("default") << true << "" << QStringList { "Default (Microphone)" } << "Microphone";
        QTest::newRow("listed") << true << "usb" << QStringList { "USB Headset" } << "USB Headset";
        // A stored id that matches no device is shown just like the default, both in the ticks and
        // in the title.
        QTest::newRow("gone") << true << "gone" << QStringList { "Default (Microphone)" } << "Microphone";
    }

    void microphoneMenuTicks()
    {
        QFETCH(bool, on);
        QFETCH(QString, id);
        QFETCH(QStringList, ticks);
        QFETCH(QString, title);
        Fixture f;
        f.preferences.set(Key::microphone, on);
        f.preferences.set(Key::microphoneID, id);
        RecordBarModel model(f.parts(), nullptr);
        // The test owns the bar. It is declared after the model, so it is destroyed before the
        // model it was made by.
        std::unique_ptr<QWidget> bar(model.makeBar({}, {}, {}));
        // The cast is unchecked and relies on makeBar() building a RecordBar behind the QWidget it
        // returns.
        auto *recordBar = static_cast<RecordBar *>(bar.get());
        QMenu *menu = recordBar->microphoneToggle()->menu();
        // Takes the place of opening the menu, without putting a popup on the screen.
        Q_EMIT menu->aboutToShow();
        QCOMPARE(ticked(menu), ticks);
        QCOMPARE(recordBar->microphoneToggle()->title(), title);
        QCOMPARE(recordBar->microphoneToggle()->isOn(), on);
    }

    // The frame has no value until the bar is on screen, then follows its moves in global
    // coordinates, and stays at the last visible place once the bar is hidden.
    void theBarRemembersWhereItLastStood()
    {
        Fixture f;
        RecordBarModel model(f.parts(), nullptr);
        QWidget overlay;
        overlay.setGeometry(100, 50, 800, 600);
        std::unique_ptr<QWidget> bar(model.makeBar({}, {}, {}));
        // The overlay now counts the bar among its children. The bar is declared later, so its
        // unique_ptr deletes it first, which takes it off the overlay's list and prevents a second
        // delete.
        bar->setParent(&overlay);
        bar->move(40, 300);
        QVERIFY(!model.barFrame());
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        // Mapped from the live widget and not worked out as 100 + 40 and 50 + 300, since the
        // window system may place the overlay elsewhere than asked.
        QCOMPARE(model.barFrame(), QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
        bar->move(60, 320);
        QCOMPARE(model.barFrame(), QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
        // The overlay hides the bar as the take starts; the pill still folds out of its last place.
        const std::optional<QRect> shown = model.barFrame();
        bar->hide();
        bar->move(0, 0);
        QCOMPARE(model.barFrame(), shown);
    }

    void choosingFromTheMenusStoresTheKeys()
    {
        Fixture f;
        RecordBarModel model(f.parts(), nullptr);
        std::unique_ptr<QWidget> bar(model.makeBar({}, {}, {}));
        auto *recordBar = static_cast<RecordBar *>(bar.get());
        QMenu *menu = recordBar->microphoneToggle()->menu();
        Q_EMIT menu->aboutToShow();
        // Finds an entry by its visible text and triggers it as a click would. A missing entry
        // returns false and so fails the QVERIFY around the call.
        const auto choose = [menu](const QString &text) {
            for (QAction *action : menu->actions()) {
                if (action->text() == text) {
                    action->trigger();
                    return true;
                }
            }
            return false;
        };
        QVERIFY(choose(QStringLiteral("USB Headset")));
        QCOMPARE(f.preferences.value(Key::microphoneID).toString(), QStringLiteral("usb"));
        QCOMPARE(f.preferences.value(Key::microphone).toBool(), true);
        // The title follows the stored choice at once, without the menu being opened again.
        QCOMPARE(recordBar->microphoneToggle()->title(), QStringLiteral("USB Headset"));
        Q_EMIT menu->aboutToShow();
        QVERIFY(choose(QStringLiteral("No Microphone")));
        QCOMPARE(f.preferences.value(Key::microphone).toBool(), false);
        // Switching the microphone off leaves the chosen device stored, so it is still known when
        // the microphone is switched on again.
        QCOMPARE(f.preferences.value(Key::microphoneID).toString(), QStringLiteral("usb"));
        // Clicks and system audio write their keys directly.
        recordBar->clicksToggle()->mainButton()->click();
        QCOMPARE(f.preferences.value(Key::highlightClicks).toBool(), true);
        QVERIFY(recordBar->clicksToggle()->isOn());
    }

    // The toggle shows the preference and the permission together: with the preference on but no
    // trust, it reads as off and asks for access.
    void keystrokesWithoutPermissionShowAllow()
    {
        Fixture f;
        f.keysTrusted = false;
        f.preferences.set(Key::showKeystrokes, true);
        RecordBarModel model(f.parts(), nullptr);
        std::unique_ptr<QWidget> bar(model.makeBar({}, {}, {}));
        RecordToggle *keys = static_cast<RecordBar *>(bar.get())->keystrokesToggle();
        QVERIFY(!keys->isOn());
        QCOMPARE(keys->attention(), QStringLiteral("Allow"));
        QCOMPARE(keys->mainButton()->toolTip(), QStringLiteral("Keystrokes need Accessibility. Click to allow."));
        f.keysTrusted = true;
        // Changing keysTrusted tells nobody. This write, to another key, is what makes the toggle
        // ask for the permission again.
        f.preferences.set(Key::keystrokeKeys, QStringLiteral("allKeys"));
        QVERIFY(keys->isOn());
        QCOMPARE(keys->mainButton()->toolTip(), QStringLiteral("Show every key you press"));
    }

    // The start buttons' titles as they are painted, against their own plates: Record Video sits on the
    // dark (light, in the dark appearance) accent plate and must not take the window's text colour.
    void theStartButtonsTitlesAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("button");
        QTest::newRow("Record Video, light") << false << "recordVideo";
        QTest::newRow("Record Video, dark") << true << "recordVideo";
        QTest::newRow("Record GIF, light") << false << "recordGIF";
        QTest::newRow("Record GIF, dark") << true << "recordGIF";
    }

    void theStartButtonsTitlesAreReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, button);
        const QPalette original = QApplication::palette();
        // The palette belongs to the whole application. The guard puts it back even when a failed
        // check returns early, so a dark row cannot colour the tests that follow.
        const auto restore = qScopeGuard([original] { QApplication::setPalette(original); });
        // Set before the bar is built, so that its widgets start out with these colours.
        QApplication::setPalette(dark ? AppearanceController::darkPalette() : AppearanceController::lightPalette());
        Fixture f;
        RecordBarModel model(f.parts(), nullptr);
        std::unique_ptr<QWidget> bar(model.makeBar({}, {}, {}));
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        auto *start = bar->findChild<HUDButton *>(button);
        QVERIFY(start);
        auto *title = start->findChild<QLabel *>(QStringLiteral("title"));
        QVERIFY(title);

        QColor plate = HUDButtonStyle::plateColor(start->state(), start->palette());
        if (plate.alphaF() < 1) {
            // A faint plate over the bar's own background.
            const QColor under = start->palette().color(QPalette::Window);
            // Ordinary alpha blending, channel by channel, because contrast() ignores alpha. A
            // plate channel of 1 at alpha 0.25 over 0.8 gives 0.25 + 0.6 = 0.85.
            const double a = plate.alphaF();
            plate = QColor::fromRgbF(float(plate.redF() * a + under.redF() * (1 - a)),
                float(plate.greenF() * a + under.greenF() * (1 - a)),
                float(plate.blueF() * a + under.blueF() * (1 - a)));
        }
        // Asks the label for the role it actually paints with, so a title left on the window's
        // text colour is measured as such.
        const QColor ink = title->palette().color(title->foregroundRole());
        // 4.5 to 1 is the least contrast the guidelines ask for text of normal size at level AA.
        QVERIFY2(contrast(ink, plate) >= 4.5,
            qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), plate.name()).arg(contrast(ink, plate))));

        // And as drawn: the title's strokes stand out from the plate behind them.
        const QImage drawn = start->grab().toImage();
        const QRect glyphs = QRect(title->mapTo(start, QPoint(0, 0)), title->size()).intersected(drawn.rect());
        int readable = 0;
        for (int y = glyphs.top(); y <= glyphs.bottom(); ++y) {
            for (int x = glyphs.left(); x <= glyphs.right(); ++x) {
                // The loop counts in widget coordinates, while a grab on a scaled screen holds
                // more pixels: at a ratio of 2, x = 10 is read from image column 20.
                if (contrast(drawn.pixelColor(x * drawn.devicePixelRatio(), y * drawn.devicePixelRatio()), plate)
                    >= 4.5)
                    ++readable;
            }
        }
        // The rectangle also holds bare plate and blended stroke edges, so the check wants a
        // number of clearly readable pixels and not a share of the area.
        QVERIFY2(readable >= 20, qPrintable(QString::number(readable)));
    }

    void aTypedSizeGoesToResize()
    {
        Fixture f;
        RecordBarModel model(f.parts(), nullptr);
        model.setAreaSize(QSizeF(400, 300));
        // Declared before the bar because the bar's callback writes to it by reference.
        QList<QSizeF> asked;
        std::unique_ptr<QWidget> bar(model.makeBar({}, [&asked](QSizeF size) { asked.append(size); }, {}));
        AreaSizeField *width = static_cast<RecordBar *>(bar.get())->widthField();
        QCOMPARE(width->text(), QStringLiteral("400"));
        width->setText(QStringLiteral("12.7"));
        QTest::keyClick(width, Qt::Key_Return);
        QTest::keyClick(width, Qt::Key_Up, Qt::ShiftModifier);
        // 12.7 is rounded to 13 and sent with the unchanged height. Shift+Up then asks for 410,
        // which is 400 + 10 and not 13 + 10: the callback only notes the size, so the model's area
        // is still 400 wide.
        QCOMPARE(asked, (QList<QSizeF> { QSizeF(13, 300), QSizeF(410, 300) }));
        model.setAreaSize(QSizeF(640, 300));
        QCOMPARE(width->text(), QStringLiteral("640"));
    }

    void timerChoices_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("next");
        QTest::newRow("off") << 0 << 3;
        QTest::newRow("3") << 3 << 5;
        QTest::newRow("5") << 5 << 10;
        QTest::newRow("10") << 10 << 0;
        // A stored value that is not one of the choices goes on as if the timer were off, so 7
        // leads to 3.
        QTest::newRow("outside the list") << 7 << 3;
    }

    void timerChoices()
    {
        QFETCH(int, stored);
        QFETCH(int, next);
        QCOMPARE(CaptureBarController::nextTimer(stored), next);
    }

    void drawingFooter()
    {
        Fixture f;
        QCOMPARE(RecordingSettingsForm::drawingFooter(f.shortcuts),
            QStringLiteral("While recording, Ctrl+Alt+Super+D draws on screen and Ctrl+Alt+Super+E clears it. "
                           "Change them in Shortcuts."));
        // A shortcut taken away is stored as an empty list.
        f.preferences.set(
            ShortcutStore::storedKey, QVariantMap { { QStringLiteral("clearDrawings"), QVariantList() } });
        // A second store is built over the same preferences so that it reads the changed value as
        // it starts.
        const ShortcutStore changed(f.preferences, noSystemShortcuts());
        // Only the clearing shortcut was taken away, yet the text names neither: the sentence with
        // key names needs both.
        QCOMPARE(RecordingSettingsForm::drawingFooter(changed),
            QStringLiteral("Set the shortcuts to draw and clear while recording in Shortcuts."));
        QCOMPARE(RecordingSettingsForm::defaultNote(QStringLiteral("the first camera found"), std::nullopt),
            QStringLiteral("Default follows the first camera found."));
    }

    // The bar and the recording settings speak of the tray and of pixels, not of the other platform's
    // menu bar and points.
    void noRetiredWords()
    {
        Fixture f;
        RecordBarModel model(f.parts(), nullptr);
        std::unique_ptr<QWidget> bar(model.makeBar({}, {}, {}));
        RecordingSettingsForm form(f.parts());
        const QStringList texts = ShownTexts::of(bar.get()) + ShownTexts::of(&form);
        // These two checks prove that texts were really gathered. Without them an empty list would
        // pass the last comparison.
        QVERIFY(texts.contains(QStringLiteral("px")));
        QVERIFY(texts.contains(QStringLiteral("Show time in the tray")));
        QCOMPARE(ShownTexts::retiredIn(texts), QStringList {});
    }

    void formRowsFollowTheirConditions()
    {
        Fixture f;
        f.keysTrusted = false;
        f.granted = false;
        RecordingSettingsForm form(f.parts());
        form.resize(600, 2400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The form's widgets carry their preference key as object name, and the lookups here
        // depend on that.
        auto *sizeRow = form.findChild<QWidget *>(Key::clickSize);
        auto *glass = form.findChild<QCheckBox *>(Key::keystrokeGlass);
        QVERIFY(sizeRow && glass);
        // isVisibleTo() asks whether the row is hidden within the form, so scrolling or a covered
        // window does not affect the answer.
        QVERIFY(!sizeRow->isVisibleTo(&form));
        QVERIFY(!glass->isVisibleTo(&form));
        // Started just before the click, so the count below belongs to that click alone.
        QSignalSpy writes(&f.preferences, &PreferencesStore::valuesChanged);
        form.findChild<QCheckBox *>(Key::highlightClicks)->click();
        QCOMPARE(f.preferences.value(Key::highlightClicks).toBool(), true);
        // One change, one write.
        QCOMPARE(writes.count(), 1);
        QVERIFY(sizeRow->isVisibleTo(&form));
        // Without permission, turning keystrokes on writes nothing.
        form.findChild<QCheckBox *>(Key::showKeystrokes)->click();
        QCOMPARE(f.preferences.value(Key::showKeystrokes).toBool(), false);
        // The box has to go back as well, or it would stay ticked over a preference that is still
        // off.
        QVERIFY(!form.findChild<QCheckBox *>(Key::showKeystrokes)->isChecked());
    }

    void devicePickers_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("id");
        QTest::newRow("a listed microphone") << "usb" << true << "usb";
        // The picker's word "default" is stored as an empty id, the same form the bar reads as the
        // default.
        QTest::newRow("default") << "default" << true << "";
        // None keeps the stored device.
        QTest::newRow("none") << "none" << false << "fw_mic";
    }

    void devicePickers()
    {
        QFETCH(QString, choice);
        QFETCH(bool, on);
        QFETCH(QString, id);
        Fixture f;
        f.preferences.set(Key::microphone, true);
        f.preferences.set(Key::microphoneID, QStringLiteral("fw_mic"));
        RecordingSettingsForm form(f.parts());
        QComboBox *picker = form.microphonePicker();
        QCOMPARE(picker->currentData().toString(), QStringLiteral("fw_mic"));
        const int index = picker->findData(choice);
        QVERIFY(index >= 0);
        picker->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it to stand for that choice.
        Q_EMIT picker->activated(index);
        QCOMPARE(f.preferences.value(Key::microphone).toBool(), on);
        QCOMPARE(f.preferences.value(Key::microphoneID).toString(), id);
        // The picker and the store differ in two cases: an empty id is shown as "default", and
        // "none" is shown although the id is still fw_mic.
        QCOMPARE(picker->currentData().toString(), on ? (id.isEmpty() ? QStringLiteral("default") : id) : choice);
    }
};

// Supplies main() with an application object. The moc output is included below it because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(RecordBarTest)
#include "tst_recordbar.moc"
