/*
 * Checks how stored settings turn into the options of one take, how a microphone or camera is
 * picked from the devices present, how a chosen region becomes grabbed pixels and an output size,
 * and when the input toggles write their preferences. The slots ending in _data fill a table whose
 * columns the slot of the same name fetches by name, once for each row. Devices, finder answers
 * and screens are made up in the tests, so no row depends on the hardware at hand. The toggle test
 * works on a preferences file inside an isolated environment and follows the permission answer,
 * the stored values and the windows together.
 */
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Recording/RecordingOptions.h"
#include "Platform/Recording/ScreenRecordingSession.h"
#include "Platform/Screens/ScreenDescription.h"
#include "Support/IsolatedEnvironment.h"

#include <QTest>

namespace {

// The two ids differ, so a fallback row can tell which device was picked. The built-in one is put
// first in the lists below, which makes it the answer wherever the first device is taken.
const CaptureDevice builtIn { QStringLiteral("alsa_input.pci"), QStringLiteral("Built-in Audio") };
const CaptureDevice usb { QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone") };
using Devices = QList<CaptureDevice>;
using MaybeDevice = std::optional<CaptureDevice>;
using MaybeId = std::optional<QString>;

} // namespace

// The macro specialises a Qt template, so it stands at global scope, outside the unnamed namespace
// that holds the aliases.
Q_DECLARE_METATYPE(RecordingFormat)
Q_DECLARE_METATYPE(MaybeDevice)
Q_DECLARE_METATYPE(MaybeId)
Q_DECLARE_METATYPE(LargestSize)

// What a take is recorded with, which devices it uses, the area it grabs, and how the input toggles
// write their settings.
class RecordingOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first six columns are what goes in, the rest what must come out. The values of a row are
    // streamed in the order the columns are added, so a new column needs a value at the same place
    // in each row.
    void options_data()
    {
        QTest::addColumn<RecordingFormat>("format");
        QTest::addColumn<bool>("microphoneOn");
        QTest::addColumn<MaybeDevice>("found"); // what the finder answers (none: not allowed or absent)
        QTest::addColumn<bool>("systemAudio");
        QTest::addColumn<bool>("mono");
        QTest::addColumn<AudioTracks>("tracks");
        // expected
        QTest::addColumn<int>("fps");
        QTest::addColumn<bool>("captureSystemAudio");
        QTest::addColumn<MaybeDevice>("microphone");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("mix");
        QTest::addColumn<LargestSize>("largest");
        QTest::addColumn<bool>("retina");

        // A typed empty value: the table checks the type of what is streamed into a column, and a
        // bare std::nullopt is not a MaybeDevice.
        const MaybeDevice none;
        // Two sources and one wanted track are what turns mixing on. Mono is off, hence 2
        // channels.
        QTest::newRow("video, both sources, one track")
            << RecordingFormat::video << true << MaybeDevice(usb) << true << false << AudioTracks::one << 60 << true
            << MaybeDevice(usb) << 2 << true << LargestSize::p1080 << true;
        // Both sources are recorded here too, but separate tracks leave nothing to mix. Mono gives
        // 1 channel.
        QTest::newRow("video, separate tracks")
            << RecordingFormat::video << true << MaybeDevice(usb) << true << true << AudioTracks::separate << 60 << true
            << MaybeDevice(usb) << 1 << false << LargestSize::p1080 << true;
        // The switch is on, yet the finder answers none. One source is left, so the mix is off
        // although one track is asked for.
        QTest::newRow("video, microphone not allowed or absent")
            << RecordingFormat::video << true << none << true << false << AudioTracks::one << 60 << true << none << 2
            << false << LargestSize::p1080 << true;
        QTest::newRow("video, microphone alone is not mixed")
            << RecordingFormat::video << true << MaybeDevice(usb) << false << false << AudioTracks::one << 60 << false
            << MaybeDevice(usb) << 2 << false << LargestSize::p1080 << true;
        // The finder would answer with a device, so the empty result comes from the switch alone.
        QTest::newRow("video, microphone off")
            << RecordingFormat::video << false << MaybeDevice(usb) << true << false << AudioTracks::one << 60 << true
            << none << 2 << false << LargestSize::p1080 << true;
        // Both sources are on and the settings ask for a 1080 cap and 1x, and a GIF take drops all
        // of it. Its 10 frames come from gifFPS instead of videoFPS, while the mono setting still
        // gives 1 channel.
        QTest::newRow("gif records no sound and keeps its size")
            << RecordingFormat::gif << true << MaybeDevice(usb) << true << true << AudioTracks::one << 10 << false
            << none << 1 << false << LargestSize::original << false;
    }
    void options()
    {
        QFETCH(RecordingFormat, format);
        QFETCH(bool, microphoneOn);
        QFETCH(MaybeDevice, found);
        QFETCH(bool, systemAudio);
        QFETCH(bool, mono);
        QFETCH(AudioTracks, tracks);
        // The two frame rates differ so that the fps column shows which of them was read. The size
        // cap and the 1x switch are set for GIF rows as well, to show that the format overrides
        // them.
        RecordingSettings settings;
        settings.videoFPS = 60;
        settings.gifFPS = 10;
        settings.microphone = microphoneOn;
        settings.microphoneID = QStringLiteral("wanted");
        settings.systemAudio = systemAudio;
        settings.mono = mono;
        settings.tracks = tracks;
        settings.largestSize = LargestSize::p1080;
        settings.retinaAt1x = true;
        settings.countdown = true;
        settings.showCursor = false;
        int asked = 0;
        // The finder answers with the row's device for the stored id alone. Options that asked
        // with another id, or with none, would get no microphone, and the video rows that expect
        // one would fail.
        const RecordingOptions options(settings, format, [&](const MaybeId &id) {
            ++asked;
            return id == MaybeId(QStringLiteral("wanted")) ? found : MaybeDevice();
        });
        QTEST(options.fps, "fps");
        QTEST(options.captureSystemAudio, "captureSystemAudio");
        QTEST(options.microphone, "microphone");
        QTEST(options.audioChannels, "channels");
        QTEST(options.mixToOneTrack, "mix");
        QTEST(options.largestSize, "largest");
        QTEST(options.retinaAt1x, "retina");
        QCOMPARE(options.format, format);
        QCOMPARE(options.countdown, true);
        QCOMPARE(options.showCursor, false);
        // The settings are kept as they were, even where the format overrode the derived values.
        QCOMPARE(options.settings, settings);
        // The microphone is looked for only when a video take wants one.
        QCOMPARE(asked, format == RecordingFormat::video && microphoneOn ? 1 : 0);
    }

    // The order under test is the stored id, then the system default, then the first device, then
    // none. Where the default should win it is the USB device, second in the list, so that taking
    // the first device cannot pass for it.
    void microphoneFallBacks_data()
    {
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<MaybeId>("id");
        QTest::addColumn<MaybeDevice>("systemDefault");
        QTest::addColumn<MaybeDevice>("chosen");
        const Devices both { builtIn, usb };
        QTest::newRow("stored choice") << both << MaybeId(usb.id) << MaybeDevice(builtIn) << MaybeDevice(usb);
        QTest::newRow("unplugged: the default")
            << both << MaybeId(QStringLiteral("gone")) << MaybeDevice(usb) << MaybeDevice(usb);
        QTest::newRow("no choice: the default") << both << MaybeId() << MaybeDevice(usb) << MaybeDevice(usb);
        QTest::newRow("no default: the first")
            << both << MaybeId(QStringLiteral("gone")) << MaybeDevice() << MaybeDevice(builtIn);
        QTest::newRow("nothing at all") << Devices() << MaybeId(usb.id) << MaybeDevice() << MaybeDevice();
    }
    void microphoneFallBacks()
    {
        QFETCH(Devices, devices);
        QFETCH(MaybeId, id);
        QFETCH(MaybeDevice, systemDefault);
        QTEST(CaptureDevices::chooseMicrophone(devices, id, systemDefault), "chosen");
    }

    // There is no system default for cameras: a missing or unknown id falls back to the first of
    // the list, and an empty list gives none even when an id is stored.
    void cameraFallBacks()
    {
        const CaptureDevice front { QStringLiteral("/dev/v4l/by-id/front"), QStringLiteral("Front") };
        const CaptureDevice desk { QStringLiteral("/dev/video2"), QStringLiteral("Desk") };
        QCOMPARE(CaptureDevices::chooseCamera({ front, desk }, desk.id), MaybeDevice(desk));
        QCOMPARE(CaptureDevices::chooseCamera({ front, desk }, QStringLiteral("gone")), MaybeDevice(front));
        QCOMPARE(CaptureDevices::chooseCamera({ front, desk }, std::nullopt), MaybeDevice(front));
        QCOMPARE(CaptureDevices::chooseCamera({}, desk.id), MaybeDevice());
    }

    // Regions are in points relative to their screen, while the expected pixels are absolute. The
    // screen's pixels begin at x 1920, so at scale 1 a region at x 10 is grabbed from 1930.
    void target_data()
    {
        QTest::addColumn<QRectF>("region");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("retina");
        QTest::addColumn<LargestSize>("largest");
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<QSize>("output");
        QTest::newRow("inside the screen") << QRectF(10, 20, 300, 200) << 1.0 << false << LargestSize::original
                                           << QRect(1930, 20, 300, 200) << QSize(300, 200);
        QTest::newRow("tiny area grows to 8 points")
            << QRectF(10, 20, 3, 2) << 1.0 << false << LargestSize::original << QRect(1930, 20, 8, 8) << QSize(8, 8);
        // The region would end at 2200 by 1200 on a screen of 1920 by 1080. It is moved, not cut:
        // x becomes 1520 and y 880, and with the screen's origin added x is 3440.
        QTest::newRow("clamped into the screen")
            << QRectF(1800, 1000, 400, 200) << 1.0 << false << LargestSize::original << QRect(3440, 880, 400, 200)
            << QSize(400, 200);
        QTest::newRow("double scale") << QRectF(10, 20, 300, 200) << 2.0 << false << LargestSize::original
                                      << QRect(1940, 40, 600, 400) << QSize(600, 400);
        // The grabbed pixels are the same as in the row before. The switch halves the output, from
        // 600 by 400 to 300 by 200.
        QTest::newRow("double scale at 1x") << QRectF(10, 20, 300, 200) << 2.0 << true << LargestSize::original
                                            << QRect(1940, 40, 600, 400) << QSize(300, 200);
        QTest::newRow("capped") << QRectF(0, 0, 1920, 1080) << 1.0 << false << LargestSize::p720
                                << QRect(1920, 0, 1920, 1080) << QSize(1280, 720);
    }
    void target()
    {
        QFETCH(QRectF, region);
        QFETCH(double, scale);
        QFETCH(bool, retina);
        QFETCH(LargestSize, largest);
        ScreenDescription screen;
        screen.displayID = 7;
        // The same 1920 by 1080 pixels serve each scale, and the size in points follows from it:
        // at scale 2 the screen is 960 by 540 points and starts at x 960.
        screen.geometry = QRect(QPoint(1920 / scale, 0), QSize(1920 / scale, 1080 / scale));
        screen.nativeGeometry = QRect(1920, 0, 1920, 1080);
        screen.scale = scale;
        // No finder is passed. The two fields that matter here are set by hand afterwards, so the
        // way options are derived from settings plays no part.
        RecordingOptions options(RecordingSettings(), RecordingFormat::video, nullptr);
        options.retinaAt1x = retina;
        options.largestSize = largest;
        const auto target = ScreenRecordingSession::target(CaptureRegion(7, region), screen, options);
        QVERIFY(target);
        QTEST(target->pixels, "pixels");
        QTEST(target->output, "output");
    }

    void inputToggles()
    {
        IsolatedEnvironment env;
        PreferencesStore preferences(env.configHome() + QStringLiteral("/preferences.json"));
        bool granted = false;
        // The answer is read through a reference, so setting granted later changes what both the
        // windows and the inputs see without building them again.
        auto isGranted = [&](PermissionKind) { return granted; };
        PermissionWindows windows(isGranted);
        RecordingInputs inputs(preferences, windows, isGranted);
        int beforeWindow = 0;
        auto before = [&] { ++beforeWindow; };

        // Denied: the id is kept, the switch is not, the window opens after the hook.
        inputs.setMicrophone(true, QStringLiteral("X"), before);
        QCOMPARE(preferences.value(RecordingSettings::Key::microphoneID).toString(), QStringLiteral("X"));
        // An invalid value means the key was never written, which differs from a stored false.
        QVERIFY(!preferences.value(RecordingSettings::Key::microphone).isValid());
        QCOMPARE(beforeWindow, 1);
        QVERIFY(windows.window(PermissionKind::microphone));

        // Off writes only the switch.
        inputs.setMicrophone(false, std::nullopt, before);
        // Switching off goes through without permission, and passing no id leaves the stored one
        // in place for the next time.
        QCOMPARE(preferences.value(RecordingSettings::Key::microphone), QVariant(false));
        QCOMPARE(preferences.value(RecordingSettings::Key::microphoneID).toString(), QStringLiteral("X"));

        inputs.setKeystrokes(true, before);
        QVERIFY(!preferences.value(RecordingSettings::Key::showKeystrokes).isValid());
        QCOMPARE(beforeWindow, 2);
        QVERIFY(windows.window(PermissionKind::keystrokes));
        inputs.setKeystrokes(false, before);
        QCOMPARE(preferences.value(RecordingSettings::Key::showKeystrokes), QVariant(false));

        // Granted: written at once, no window, no hook.
        granted = true;
        inputs.setCamera(true, QStringLiteral("/dev/video0"), before);
        QCOMPARE(preferences.value(RecordingSettings::Key::camera), QVariant(true));
        QCOMPARE(preferences.value(RecordingSettings::Key::cameraID).toString(), QStringLiteral("/dev/video0"));
        inputs.setKeystrokes(true, before);
        QCOMPARE(preferences.value(RecordingSettings::Key::showKeystrokes), QVariant(true));
        // Still the two calls from the denied attempts: neither granted toggle ran the hook.
        QCOMPARE(beforeWindow, 2);
    }

    void soundSettingsWithoutTheVolumeControl()
    {
        IsolatedEnvironment env;
        // With PATH narrowed to the test's own folder, a program looked up by name is not found,
        // and the call has to report that by answering false.
        env.setVariable("PATH", env.root().toUtf8());
        QVERIFY(!RecordingInputs::openSoundSettings(nullptr));
    }
};

QTEST_MAIN(RecordingOptionsTest)
#include "tst_recordingoptions.moc"
