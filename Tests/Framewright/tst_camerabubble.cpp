/*
 * Drives a camera bubble from choosing a camera to losing one, with generated lavfi pictures in
 * place of real hardware. Listings and test strings are first turned into camera entries; then
 * bubbles read a source, and the tests compare their frame, window, picture and notices. Frames
 * are in global points with y upwards, while windows and mouse events have y downwards, so
 * expected places are flipped against the height of the primary screen. Pictures and failures
 * arrive through the event loop, so a test has to wait for them before it looks. The tests share
 * constants and helpers but no changing state.
 */
#include "Framewright/Design/NoticeView.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Recording/CameraBubble.h"
#include "Framewright/Recording/CameraBubbleView.h"
#include "Framewright/Recording/CameraCatalogue.h"
#include "Framewright/Recording/DesktopRecordBarPreviews.h"
#include "Framewright/Recording/KeyStrip.h"
#include "Framewright/Recording/KeystrokePreview.h"
#include "Platform/Capture/CapturePlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// Test data columns carry their values through the meta-type system, so types used with addColumn
// and QFETCH are declared here. The macro has to stand at global scope, which is why these lines
// come before the unnamed namespace.
Q_DECLARE_METATYPE(CameraInput)
Q_DECLARE_METATYPE(CameraShape)
Q_DECLARE_METATYPE(CameraSize)
Q_DECLARE_METATYPE(KeystrokeKeys)

namespace {

// A generated moving picture through the same reading path as a camera.
const CameraInput moving { QByteArrayLiteral("lavfi"), QByteArrayLiteral("testsrc2=size=160x120:rate=30") };
// Red on the left half, blue on the right, to tell a mirrored picture.
const CameraInput halves { QByteArrayLiteral("lavfi"),
    QByteArrayLiteral("color=c=red:size=64x64:rate=10,pad=w=128:h=64:x=0:y=0:color=blue") };
// The name is part of the notice texts the tests expect, and the id is what an unknown camera
// falls back to, so changing either means changing those expectations too.
const CaptureDevice device { QStringLiteral("cam-1"), QStringLiteral("Desk Camera") };
// The area in global points with y upwards.
const QRectF area(100, 100, 400, 300);

// The defaults describe a medium circle that is not mirrored; a test names only what it changes.
// Fields not set here keep the defaults of RecordingSettings.
RecordingSettings settings(
    CameraShape shape = CameraShape::circle, CameraSize size = CameraSize::medium, bool mirror = false)
{
    RecordingSettings settings;
    settings.cameraShape = shape;
    settings.cameraSize = size;
    settings.mirror = mirror;
    return settings;
}

// Gives the test sole ownership, so the bubble goes when the test function ends. No Notices object
// is passed: tests that check what the user is told build their CameraBubble themselves.
std::unique_ptr<CameraBubble> bubble(
    const RecordingSettings &with = settings(), const QRectF &in = area, const CameraInput &input = moving)
{
    return std::make_unique<CameraBubble>(
        device, input, with, in, RecordBarPreviews::choosingLevel, CapturePlatform::session(), nullptr);
}

// Takes a global position and maps it into the view at the moment of sending. The view may have
// moved with its window since the last event, so a local position kept from earlier could point
// elsewhere. sendEvent delivers at once, so the effect on the bubble can be read on return.
void mouse(QWidget *view, QEvent::Type type, QPointF global)
{
    // The last button state has to be empty on release: it tells which buttons are still down
    // after the event, while the argument before it names the button the event is about.
    QMouseEvent event(type, view->mapFromGlobal(global), global, Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// Presses at `from`, moves through `path` (offsets from the press) and lets go.
void gesture(CameraBubble &bubble, const QList<QPointF> &path)
{
    // A failed check returns from this helper only; the test that called it runs on to its own
    // next check.
    auto *view = bubble.window()->findChild<CameraBubbleView *>();
    QVERIFY(view);
    // The press lands on the centre of the view as it is placed now, so a test that changed the
    // bubble's size or place must let the window settle before the next gesture.
    const QPointF from = view->mapToGlobal(QPointF(view->rect().center()));
    mouse(view, QEvent::MouseButtonPress, from);
    QPointF at = from;
    for (const QPointF &step : path) {
        // Each offset counts from the press and not from the step before: { -10, 0 } followed by {
        // -30, 10 } ends 30 to the left, not 40. With an empty path the release falls on the press
        // itself.
        at = from + step;
        mouse(view, QEvent::MouseMove, at);
    }
    mouse(view, QEvent::MouseButtonRelease, at);
}

// A machine with two cameras, the first one known to the tests, that may be used; keys may not be
// watched.
class TwoCameras : public RecordBarMachine
{
public:
    // Both entries read the same generated picture, so a test tells them apart by id and name
    // only. The order matters: the first entry is the one chosen when an id is not found.
    QList<CameraEntry> cameras() const override
    {
        return { { device, moving }, { { QStringLiteral("cam-2"), QStringLiteral("Other") }, moving } };
    }
    bool cameraAuthorised() const override { return true; }
    bool keystrokesAllowed() const override { return false; }
};

} // namespace

// The camera bubble over a generated picture, its place and shape inside the area, drags and clicks,
// the cameras it may open and what it does when a camera cannot be used.
class CameraBubbleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Four cases of choosing: a stored id that is listed wins, one that is gone or was never
    // stored gives way to the first camera, and an empty list gives no camera even though an id is
    // stored.
    void theStoredChoicePicksAListedCamera_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen");
        const QStringList two { QStringLiteral("/dev/v4l/by-id/a"), QStringLiteral("/dev/video2") };
        QTest::newRow("stored and present") << two << QStringLiteral("/dev/video2") << QStringLiteral("/dev/video2");
        QTest::newRow("stored but gone") << two << QStringLiteral("/dev/video9") << two.first();
        QTest::newRow("none stored") << two << QString() << two.first();
        QTest::newRow("no cameras") << QStringList() << QStringLiteral("/dev/video2") << QString();
    }
    void theStoredChoicePicksAListedCamera()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QList<VideoDevice> devices;
        // The node number is the list's size before the append, so the nodes are /dev/video0 and
        // /dev/video1 whatever the ids say. The id "/dev/video2" therefore belongs to the node
        // /dev/video1, which lets the test tell an id from the node that is opened.
        for (const QString &id : ids)
            devices.append({ id, QStringLiteral("Camera"), QStringLiteral("/dev/video%1").arg(devices.size()) });
        const QList<CameraEntry> cameras = CameraCatalogue::fromVideoDevices(devices);
        // An empty column stands for no stored choice and is passed as nullopt, not as an empty
        // id.
        const std::optional<CameraEntry> entry
            = CameraCatalogue::choose(cameras, stored.isEmpty() ? std::nullopt : std::optional(stored));
        QCOMPARE(entry ? entry->device.id : QString(), chosen);
        if (entry) {
            // What is opened is the device node the listing found, never the stored text.
            QCOMPARE(entry->input.format, QByteArrayLiteral("video4linux2"));
            // For the first row the chosen id is "/dev/video2" at index 1, so the url must be
            // /dev/video1. Opening the stored id itself would fail here.
            QCOMPARE(entry->input.url, QStringLiteral("/dev/video%1").arg(ids.indexOf(chosen)).toLocal8Bit());
        }
    }

    void theTestSourceIsReadAsDeviceAndInput_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("url");
        // Only the first colon divides the value: the format is "lavfi" and the url keeps its own
        // colon, as in "testsrc2=size=320x240:rate=30". Splitting at each colon would lose the
        // rate.
        QTest::newRow("lavfi") << QStringLiteral("lavfi:testsrc2=size=320x240:rate=30") << true
                               << QByteArrayLiteral("lavfi") << QByteArrayLiteral("testsrc2=size=320x240:rate=30");
        QTest::newRow("v4l2 node") << QStringLiteral("video4linux2:/dev/video7") << true
                                   << QByteArrayLiteral("video4linux2") << QByteArrayLiteral("/dev/video7");
        // Both parts are required. An empty format, an empty url or a missing colon gives no
        // camera, and the two empty columns are then not compared.
        QTest::newRow("no device part") << QStringLiteral(":testsrc") << false << QByteArray() << QByteArray();
        QTest::newRow("nothing to open") << QStringLiteral("lavfi:") << false << QByteArray() << QByteArray();
        QTest::newRow("no colon") << QStringLiteral("testsrc2") << false << QByteArray() << QByteArray();
    }
    void theTestSourceIsReadAsDeviceAndInput()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, url);
        const std::optional<CameraEntry> camera = CameraCatalogue::testCamera(value);
        QCOMPARE(bool(camera), valid);
        if (camera) {
            QCOMPARE(camera->input.format, format);
            QCOMPARE(camera->input.url, url);
        }
    }

    void theBubbleStartsInTheLowerRightCorner_data()
    {
        // The frame sits 24 points in from the right and lower edges. For the medium circle in the
        // 400 by 300 area that is x = 500 - 24 - 128 = 348 and y = 100 + 24 = 124. A circle's
        // radius is half the side, a rounded square's is 0.22 of it.
        QTest::addColumn<QRectF>("in");
        QTest::addColumn<CameraSize>("size");
        QTest::addColumn<CameraShape>("shape");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<double>("radius");
        QTest::newRow("small circle") << area << CameraSize::small << CameraShape::circle << QRectF(380, 124, 96, 96)
                                      << 48.0;
        QTest::newRow("medium circle") << area << CameraSize::medium << CameraShape::circle
                                       << QRectF(348, 124, 128, 128) << 64.0;
        QTest::newRow("large rounded square")
            << area << CameraSize::large << CameraShape::roundedSquare << QRectF(300, 124, 176, 176) << 0.22 * 176;
        // Here the side gives way to the area: a large bubble would be 176, but 100 less a margin
        // of 24 on both sides leaves 52.
        QTest::newRow("large in 100 square") << QRectF(100, 100, 100, 100) << CameraSize::large << CameraShape::circle
                                             << QRectF(124, 124, 52, 52) << 26.0;
        // The same sum would leave 60 - 48 = 12, yet the side stays at 32. The right margin is
        // kept, x = 160 - 24 - 32 = 104, so only 4 points remain on the left.
        QTest::newRow("any in 60 square")
            << QRectF(100, 100, 60, 60) << CameraSize::small << CameraShape::circle << QRectF(104, 124, 32, 32) << 16.0;
    }
    void theBubbleStartsInTheLowerRightCorner()
    {
        QFETCH(QRectF, in);
        QFETCH(CameraSize, size);
        QFETCH(CameraShape, shape);
        QFETCH(QRectF, frame);
        QFETCH(double, radius);
        const auto b = bubble(settings(shape, size), in);
        QCOMPARE(b->frame(), frame);
        QCOMPARE(b->cornerRadius(), radius);
        QCOMPARE(b->rimWidth(), 2.0);
        QVERIFY(b->window()->isVisible());
        QCOMPARE(b->window()->windowTitle(), QStringLiteral("Lumatrope Camera Bubble"));
        // On screen with y downwards from the top of the primary screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A window is placed by its top edge, which in y upwards is y + height. For a small circle
        // on a screen 1080 high the top is 1080 - (124 + 96) = 860.
        QCOMPARE(b->window()->geometry(),
            QRect(int(frame.x()), screen.height() - int(frame.y() + frame.height()), int(frame.width()),
                int(frame.height())));
    }

    void draggingKeepsTheBubbleInsideAndShapeChangesKeepItsPlace()
    {
        const auto b = bubble();
        b->drag({ -1000, 50 });
        // From (348, 124) the drag asks for x = -652 and is held at the area's left edge, 100.
        // Upwards there is room, so y becomes 124 + 50 = 174.
        QCOMPARE(b->frame(), QRectF(100, 174, 128, 128));
        // The anchor is the share of the free room to the left of the bubble: (100 - 100) / (400 -
        // 128) = 0. Being a share and not a position, it still has a meaning when the area
        // changes.
        QCOMPARE(b->anchor()->x(), 0.0);
        // The shape and mirroring leave it where it was dragged.
        b->apply(CameraShape::roundedSquare, CameraSize::medium, true);
        QCOMPARE(b->frame().topLeft(), QPointF(100, 174));
        QCOMPARE(b->cornerRadius(), 0.22 * 128);
        // A new area keeps its share of the free room.
        b->setArea(QRectF(0, 0, 600, 500));
        // A share of 0 puts the bubble on the new left edge, at x = 0 + 0 * (600 - 128). Had the
        // old position been kept, x would still be 100.
        QCOMPARE(b->frame().x(), 0.0);
        // A new size starts again from the corner.
        b->apply(CameraShape::circle, CameraSize::small, true);
        // Changing the size drops the dragged place, unlike a change of shape or mirroring. The
        // sums use the area set just before, not the one the bubble was made with.
        QCOMPARE(b->frame(), QRectF(600 - 24 - 96, 24, 96, 96));
    }

    void clickingFillsTheAreaAndBringsTheBubbleBack()
    {
        const auto b = bubble();
        b->drag({ -100, 40 });
        // The bubble was dragged away from its corner first, so coming back to this frame shows
        // that the dragged place was remembered and not worked out anew.
        const QRectF before = b->frame();
        b->toggleFill();
        QCOMPARE(b->frame(), area);
        QCOMPARE(b->cornerRadius(), 0.0);
        QCOMPARE(b->rimWidth(), 0.0);
        // A drag while the area is filled has to do nothing at all: neither move the frame now nor
        // shift the place the bubble returns to, which the last comparison would show.
        b->drag({ 30, 30 });
        QCOMPARE(b->frame(), area);
        b->toggleFill();
        QCOMPARE(b->frame(), before);
    }

    void aShortPressIsAClickAndALongerOneADrag()
    {
        const auto b = bubble();
        // Never more than 3 points away: a click.
        gesture(*b, { { 2, 1 }, { 1, 2 } });
        // The farthest point of that path is about 2.2 points from the press, the root of 4 + 1,
        // so the release counts as a click and the bubble fills the area.
        QVERIFY(b->fillsArea());
        gesture(*b, {});
        QVERIFY(!b->fillsArea());
        // The next gesture starts from the centre of the view, so this waits until the window is
        // back at its small size and place. The expected top is the screen height less 124 + 128,
        // the bubble's upper edge.
        QTRY_COMPARE(b->window()->geometry().topLeft(),
            QPoint(348, QGuiApplication::primaryScreen()->geometry().height() - 124 - 128));
        // Further: a drag by what the pointer moved past the first report (y downwards on screen).
        gesture(*b, { { -10, 0 }, { -30, 10 } });
        QVERIFY(!b->fillsArea());
        // The frame moves by the last offset from the press, 30 to the left and 10 down. Down on
        // screen lowers y here, so the corner goes from (348, 124) to (318, 114).
        QCOMPARE(b->frame(), QRectF(348 - 30, 124 - 10, 128, 128));
    }

    void theCameraPictureMovesInTheBubble()
    {
        const auto b = bubble();
        QSignalSpy shown(b.get(), &CameraBubble::pictureShown);
        QTRY_VERIFY_WITH_TIMEOUT(b->picturesShown() >= 2, 10000);
        auto *view = b->window()->findChild<CameraBubbleView *>();
        // QImage shares its pixels until one side writes, so this copy keeps the earlier picture
        // when the view is given a new one.
        const QImage first = view->picture();
        // The source is 160 by 120, but the picture is a square of the bubble's side in device
        // pixels: 128 by 128 at a ratio of 1, 256 by 256 at 2.
        QCOMPARE(first.size(), QSize(128, 128) * b->window()->devicePixelRatio());
        QTRY_VERIFY_WITH_TIMEOUT(view->picture() != first, 10000);
        QVERIFY(b->isLive());
    }

    // The camera's thread lays the shape and the rim over each picture itself: the bubble must look
    // the same as when the view lays them, in a translucent window (outside the shape is clear) and in
    // an opaque one (outside is the window's background), round and filling the area.
    void aPictureFinishedOnTheCameraThreadLooksAsOnePaintedWhole_data()
    {
        QTest::addColumn<double>("radiusShare");
        QTest::addColumn<double>("rim");
        QTest::addColumn<bool>("translucent");
        QTest::newRow("circle, translucent window") << 0.5 << 2.0 << true;
        QTest::newRow("rounded square, opaque window") << 0.22 << 2.0 << false;
        QTest::newRow("filling the area") << 0.0 << 0.0 << true;
    }
    void aPictureFinishedOnTheCameraThreadLooksAsOnePaintedWhole()
    {
        QFETCH(double, radiusShare);
        QFETCH(double, rim);
        QFETCH(bool, translucent);
        const QSize size(96, 96);
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground, translucent);
        auto *view = new CameraBubbleView(&window);
        view->resize(size);
        view->setOutline(radiusShare, rim);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The layers are asked for only after the view has its size and outline and the window is
        // exposed, since they have to match what is on screen.
        const CameraBubbleLayers &layers = view->layers();
        QCOMPARE(layers.pixelSize(), size);

        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(30, 160, 90));
        const QImage finished = layers.finished(picture);
        QVERIFY(finished.hasAlphaChannel());
        // Layers fit one size only. A picture of 48 by 48 against layers of 96 by 96 gives a null
        // image instead of a stretched one, so a caller has to be ready for null.
        QVERIFY(layers.finished(picture.scaled(size / 2)).isNull());
        // Draws the view alone into a clear image. With DrawChildren and no DrawWindowBackground,
        // render does not fill the background first, so pixels the view leaves untouched stay
        // transparent and the alpha values can be compared as well.
        const auto rendered = [&](const QImage &shown) {
            view->setPicture(shown);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage whole = rendered(picture);
        const QImage fromThread = rendered(finished);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = whole.pixel(x, y);
                const QRgb b = fromThread.pixel(x, y);
                // The two ways blend in a different order, so rounding may differ by one step in a
                // channel at the soft edges; more than that would be a visible difference. The
                // message names the first pixel that is off.
                QVERIFY2(std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1
                        && std::abs(qBlue(a) - qBlue(b)) <= 1 && std::abs(qAlpha(a) - qAlpha(b)) <= 1,
                    qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // The centre is the camera's; a corner is clear, the window's background, or the camera's.
        QCOMPARE(finished.pixelColor(48, 48), QColor(30, 160, 90));
        // The corner shows which case applies: with no rounding the picture reaches it, otherwise
        // it lies outside the shape.
        const QColor corner = finished.pixelColor(0, 0);
        if (radiusShare == 0)
            QCOMPARE(corner, QColor(30, 160, 90));
        else if (translucent)
            QCOMPARE(corner.alpha(), 0);
        else
            QCOMPARE(corner, window.palette().color(window.backgroundRole()));
    }

    // In each of the formats cameras deliver, those converted in YUV and one left to the general path.
    void mirroringFlipsThePicture_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QColor>("left");
        for (const char *format : { "yuv420p", "yuvj420p", "yuv422p", "yuvj422p", "yuyv422", "rgb24" }) {
            QTest::addRow("%s as the camera sees", format) << QByteArray(format) << false << QColor(Qt::red);
            QTest::addRow("%s mirrored", format) << QByteArray(format) << true << QColor(Qt::blue);
        }
    }
    void mirroringFlipsThePicture()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, mirror);
        QFETCH(QColor, left);
        // The added filter makes the source deliver the named pixel format, so each row goes
        // through the conversion for that format while the picture stays the same.
        const CameraInput input { halves.format, halves.url + ",format=" + format };
        const auto b = bubble(settings(CameraShape::circle, CameraSize::medium, mirror), area, input);
        QTRY_VERIFY_WITH_TIMEOUT(b->picturesShown() >= 1, 10000);
        const QImage picture = b->window()->findChild<CameraBubbleView *>()->picture();
        QCOMPARE(picture.size(), QSize(128, 128) * b->window()->devicePixelRatio());
        // One sample near each side, at half height where a circle is widest. Four pixels in also
        // stays clear of the 2 point rim at a ratio of 1.
        for (const int x : { 4, picture.width() - 5 }) {
            const QColor expected = x < picture.width() / 2 ? left : QColor(left == Qt::red ? Qt::blue : Qt::red);
            const QColor seen = picture.pixelColor(x, picture.height() / 2);
            // The bound is loose because going to YUV and back shifts red and blue a little. It is
            // still far below the 255 between the two colours, so a swapped side cannot pass.
            QVERIFY2(std::abs(seen.red() - expected.red()) < 40 && std::abs(seen.blue() - expected.blue()) < 40
                    && seen.green() < 40,
                qPrintable(seen.name()));
        }
    }

    // A camera faster than the take shows no more pictures than the take has frames.
    void aFasterCameraIsShownAtTheTakesRate()
    {
        // Four camera pictures come for each frame of the take, 60 against 15 a second, so a
        // bubble that showed them all would be clearly too fast.
        RecordingSettings slow = settings();
        slow.videoFPS = 15;
        const auto b
            = bubble(slow, area, { QByteArrayLiteral("lavfi"), QByteArrayLiteral("testsrc2=size=160x120:rate=60") });
        QTRY_VERIFY_WITH_TIMEOUT(b->picturesShown() >= 1, 10000);
        QElapsedTimer clock;
        clock.start();
        const int first = b->picturesShown();
        // In whole milliseconds the bound below is 1000 - 16 - 50 = 934. The 50 allows for a first
        // picture that was shown shortly before the clock started. Slow polling can only lengthen
        // the measured time, so it cannot make the check fail.
        QTRY_VERIFY_WITH_TIMEOUT(b->picturesShown() >= first + 15, 10000);
        // Fifteen intervals of the take, each at most a quarter early; at the camera's rate a quarter second.
        QVERIFY2(clock.elapsed() >= 15 * 1000 / 15 - 1000 / 15 / 4 - 50, qPrintable(QString::number(clock.elapsed())));
    }

    void aCameraThatCannotBeUsedClosesTheBubbleAndSaysSoOnce_data()
    {
        // The rows fail at different points: a device node that is not there, an input format that
        // is not known, and a known format whose source does not exist.
        QTest::addColumn<CameraInput>("input");
        QTest::newRow("missing device") << CameraInput::v4l2(QStringLiteral("/dev/video-absent"));
        QTest::newRow("unknown input") << CameraInput { QByteArrayLiteral("no-such-input"), QByteArrayLiteral("x") };
        QTest::newRow("broken picture") << CameraInput { QByteArrayLiteral("lavfi"), QByteArrayLiteral("nosuchsrc") };
    }
    void aCameraThatCannotBeUsedClosesTheBubbleAndSaysSoOnce()
    {
        QFETCH(CameraInput, input);
        Notices notices;
        CameraBubble b(
            device, input, settings(), area, RecordBarPreviews::choosingLevel, CapturePlatform::session(), &notices);
        // The spy is attached after construction, so the test relies on ended coming later through
        // the event loop. A signal sent from within the constructor would be missed and the wait
        // would run out.
        QSignalSpy ended(&b, &CameraBubble::ended);
        QVERIFY(ended.wait(10000));
        QVERIFY(!b.isLive());
        QVERIFY(!b.window()->isVisible());
        QVERIFY(notices.transientPanel());
        auto *notice = notices.transientPanel()->findChild<NoticeView *>();
        QVERIFY(notice);
        QCOMPARE(notice->content().message,
            QStringLiteral("Lumatrope could not use Desk Camera. Choose another camera in the record bar."));
        // Later changes do nothing with a closed bubble and say nothing more.
        b.apply(CameraShape::roundedSquare, CameraSize::large, true);
        // Gives a second ended signal time to arrive, since counting at once could miss a late
        // one.
        QTest::qWait(100);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!b.window()->isVisible());
    }

    void aCameraThatGoesAwaySaysWhatHappensNext_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("while the area is chosen")
            << int(RecordBarPreviews::choosingLevel) << QStringLiteral("Camera unavailable")
            << QStringLiteral("Lumatrope could not use Desk Camera. Choose another camera in the record bar.");
        QTest::newRow("during the take") << int(HUDPanel::floating) << QStringLiteral("Camera disconnected")
                                         << QStringLiteral("The recording goes on without the camera.");
    }
    void aCameraThatGoesAwaySaysWhatHappensNext()
    {
        QFETCH(int, level);
        QFETCH(QString, title);
        QFETCH(QString, message);
        Notices notices;
        // A picture that ends after a few frames, as an unplugged camera does.
        const CameraInput ending { QByteArrayLiteral("lavfi"),
            QByteArrayLiteral("testsrc2=size=64x48:rate=30:duration=0.3") };
        // Nine frames, 0.3 seconds at 30 a second, and then the source ends. Both rows start at
        // the choosing level.
        CameraBubble b(
            device, ending, settings(), area, RecordBarPreviews::choosingLevel, CapturePlatform::session(), &notices);
        // The level is changed on a bubble that already exists, so the text has to follow the
        // level at the time the camera goes, not the one given at construction.
        b.setLevel(level);
        QSignalSpy ended(&b, &CameraBubble::ended);
        QVERIFY(ended.wait(10000));
        // Tells this case from a camera that never opened: pictures were shown before the end.
        QVERIFY(b.picturesShown() > 0);
        QVERIFY(!b.window()->isVisible());
        auto *notice = notices.transientPanel()->findChild<NoticeView *>();
        QVERIFY(notice);
        QCOMPARE(notice->content().title, title);
        QCOMPARE(notice->content().message, message);
    }

    void thePreviewsOpenOnlyListedCameras()
    {
        Notices notices;
        DesktopRecordBarPreviews previews(std::make_unique<TwoCameras>(), CapturePlatform::session(), &notices);
        QCOMPARE(previews.camera(QStringLiteral("cam-2"))->name, QStringLiteral("Other"));
        // Looking a camera up is lenient: an id that is not listed gives the first camera. Making
        // a bubble, further down, is strict and gives null for such a device, so nobody is filmed
        // by a camera they did not pick.
        QCOMPARE(previews.camera(QStringLiteral("gone"))->id, device.id);
        auto made = previews.makeCameraBubble(device, settings(), area, RecordBarPreviews::choosingLevel);
        QVERIFY(made);
        QVERIFY(made->window()->isVisible());
        // A device no longer listed makes no bubble, and the user learns why.
        QVERIFY(!previews.makeCameraBubble({ QStringLiteral("gone"), QStringLiteral("Old Camera") }, settings(), area,
            RecordBarPreviews::choosingLevel));
        QVERIFY(notices.transientPanel());
        QCOMPARE(notices.transientPanel()->findChild<NoticeView *>()->content().message,
            CameraBubble::unavailableText(QStringLiteral("Old Camera")));
    }

    void theKeyPreviewShowsSampleCapsWithItsLabel_data()
    {
        QTest::addColumn<KeystrokeKeys>("keys");
        QTest::addColumn<QString>("label");
        QTest::newRow("shortcuts") << KeystrokeKeys::shortcutsOnly << QStringLiteral("Shortcuts you press show here");
        QTest::newRow("all keys") << KeystrokeKeys::allKeys << QStringLiteral("The keys you press show here");
    }
    void theKeyPreviewShowsSampleCapsWithItsLabel()
    {
        QFETCH(KeystrokeKeys, keys);
        QFETCH(QString, label);
        RecordingSettings with;
        with.keystrokeKeys = keys;
        KeystrokePreview preview(area, with);
        QWidget *window = preview.window();
        QVERIFY(window->isVisible());
        // The window covers the whole area, not just the strip, so the strip and its label are
        // placed within it.
        QCOMPARE(window->size(), area.size().toSize());
        auto *strip = window->findChild<KeyStripView *>();
        QVERIFY(strip);
        QCOMPARE(strip->caps(), KeystrokePreview::sampleCaps());
        auto *text = window->findChild<QLabel *>(QStringLiteral("keystrokePreviewLabel"));
        QCOMPARE(text->text(), label);
        // Bottom centre: the label above the strip, both inside the area.
        QVERIFY(text->geometry().bottom() < strip->stripRect().top());
        QVERIFY(window->rect().contains(text->geometry()));
        preview.setArea(QRectF(0, 0, 300, 200));
        QCOMPARE(preview.window()->size(), QSize(300, 200));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included after
// the class. QTEST_MAIN supplies the QApplication that the widgets need.
QTEST_MAIN(CameraBubbleTest)
#include "tst_camerabubble.moc"
