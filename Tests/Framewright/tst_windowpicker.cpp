#include "Framewright/Capture/CapturableWindows.h"
#include "Framewright/Capture/OwnWindows.h"
#include "Framewright/Capture/Wallpaper.h"
#include "Framewright/Capture/WindowBackdropChoice.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Selection/WindowPickLabel.h"
#include "Framewright/Selection/WindowPickTexts.h"
#include "Framewright/Selection/WindowPickerController.h"
#include "Framewright/Selection/WindowPickerOverlay.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(WindowPickerChoice)
Q_DECLARE_METATYPE(WindowInfo)
Q_DECLARE_METATYPE(WindowBackground)
Q_DECLARE_METATYPE(WindowPadding)

namespace {

constexpr qint32 ownPID = 4242;
// The one ordinary window of ours in the tables (the library, say).
constexpr quint32 ownWindowID = 9;

ScreenDescription screen(quint32 id, const QRect &geometry, qreal scale = 1, const QString &name = QString())
{
    ScreenDescription s;
    s.displayID = id;
    s.name = name.isEmpty() ? QStringLiteral("Screen %1").arg(id) : name;
    s.geometry = geometry;
    s.nativeGeometry = QRect(geometry.topLeft(), geometry.size() * scale);
    s.scale = scale;
    return s;
}

WindowInfo window(quint32 id, const QRect &frame, QList<QByteArray> types = {}, qint32 pid = 7, double alpha = 1)
{
    WindowInfo w;
    w.id = id;
    w.frame = frame;
    w.client = frame;
    w.types = std::move(types);
    w.pid = pid;
    w.alpha = alpha;
    w.title = QStringLiteral("Window %1").arg(id);
    return w;
}

QList<quint32> ids(const QList<CapturableWindow> &windows)
{
    QList<quint32> result;
    for (const CapturableWindow &w : windows)
        result.append(w.info.id);
    return result;
}

// Names the applications of the windows it knows, by window id, without icons.
class AppNames : public WindowPickerLabels
{
public:
    explicit AppNames(QHash<quint32, QString> names) : m_names(std::move(names)) { }
    QString appName(const WindowInfo &window) const override { return m_names.value(window.id); }
    QImage icon(const WindowInfo &) const override { return {}; }

private:
    QHash<quint32, QString> m_names;
};

} // namespace

class WindowPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capturableWindows_data()
    {
        QTest::addColumn<WindowInfo>("window");
        QTest::addColumn<bool>("offered");
        const QRect frame(100, 100, 300, 200);
        QTest::newRow("normal") << window(1, frame, { "_NET_WM_WINDOW_TYPE_NORMAL" }) << true;
        QTest::newRow("no type") << window(1, frame) << true;
        QTest::newRow("dialog") << window(1, frame, { "_NET_WM_WINDOW_TYPE_DIALOG" }) << true;
        QTest::newRow("utility") << window(1, frame, { "_NET_WM_WINDOW_TYPE_UTILITY" }) << true;
        QTest::newRow("splash") << window(1, frame, { "_NET_WM_WINDOW_TYPE_SPLASH" }) << true;
        QTest::newRow("dock") << window(1, frame, { "_NET_WM_WINDOW_TYPE_DOCK" }) << false;
        QTest::newRow("menu") << window(1, frame, { "_NET_WM_WINDOW_TYPE_POPUP_MENU" }) << false;
        QTest::newRow("notification") << window(1, frame, { "_NET_WM_WINDOW_TYPE_NOTIFICATION" }) << false;
        QTest::newRow("toolbar") << window(1, frame, { "_NET_WM_WINDOW_TYPE_TOOLBAR" }) << false;
        QTest::newRow("unknown type, then normal")
            << window(1, frame, { "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_NORMAL" }) << true;
        QTest::newRow("40 wide") << window(1, QRect(0, 0, 40, 300)) << false;
        QTest::newRow("40 high") << window(1, QRect(0, 0, 300, 40)) << false;
        QTest::newRow("41 × 41") << window(1, QRect(0, 0, 41, 41)) << true;
        QTest::newRow("our panel") << window(1, frame, {}, ownPID) << false;
        QTest::newRow("our ordinary window") << window(ownWindowID, frame, {}, ownPID) << true;
        QTest::newRow("no owner") << window(1, frame, {}, 0) << true;
        QTest::newRow("transparent") << window(1, frame, {}, 7, 0.0) << false;
        QTest::newRow("faint") << window(1, frame, {}, 7, 0.05) << true;
    }
    void capturableWindows()
    {
        QFETCH(WindowInfo, window);
        QFETCH(bool, offered);
        const QList<CapturableWindow> result
            = CapturableWindows::select({ window }, { screen(1, QRect(0, 0, 1920, 1080)) }, ownPID, { ownWindowID });
        QCOMPARE(result.size(), offered ? 1 : 0);
    }

    // Our windows with a frame of the window manager's are offered; our panels, pins, overlays and
    // desktop covers are not, nor is a window that is not shown.
    void ownOrdinaryWindowsAreTheFramedOnes()
    {
        QWidget library(nullptr, Qt::Window);
        QDialog dialog;
        QWidget hidden(nullptr, Qt::Window);
        QWidget pin(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QWidget overlay(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        HUDPanel panel(new QLabel(QStringLiteral("Card")), HUDPanel::floating);
        for (QWidget *widget : { &library, static_cast<QWidget *>(&dialog), &pin, &overlay, &cover }) {
            widget->resize(200, 150);
            widget->show();
        }
        panel.showInFront();
        hidden.winId();
        QTRY_VERIFY(panel.isVisible());
        QCOMPARE(OwnWindows::ordinary(), (QSet<quint32> { quint32(library.winId()), quint32(dialog.winId()) }));
    }

    void capturableWindowsKeepTheOrderAndConvertToPoints()
    {
        // The second screen shows two device pixels per point: a window of 82 × 82 pixels there is 41 points.
        const QList<ScreenDescription> screens { screen(1, QRect(0, 0, 1000, 800)),
            screen(2, QRect(1000, 0, 500, 400), 2) };
        const QList<WindowInfo> list { window(3, QRect(1100, 100, 82, 82)), window(1, QRect(10, 10, 300, 300)),
            window(2, QRect(1100, 100, 80, 200)) };
        const QList<CapturableWindow> result = CapturableWindows::select(list, screens, ownPID);
        QCOMPARE(ids(result), (QList<quint32> { 3, 1 }));
        QCOMPARE(result.first().frame, QRectF(1050, 50, 41, 41));
        QCOMPARE(result.last().frame, QRectF(10, 10, 300, 300));
    }

    void labelTexts()
    {
        QCOMPARE(WindowPickTexts::sizeText(QSizeF(1280.5, 719.5)), QStringLiteral("1281 \u00D7 720"));
        QCOMPARE(WindowPickTexts::windowDetail(QString(), QSizeF(300, 200)), QStringLiteral("300 \u00D7 200"));
        QCOMPARE(WindowPickTexts::windowDetail(QStringLiteral("Notes"), QSizeF(300, 200)),
            QStringLiteral("Notes \u00B7 300 \u00D7 200"));
        QCOMPARE(WindowPickTexts::screenDetail(QStringLiteral("HDMI-1"), QSizeF(1920.9, 1080.9)),
            QStringLiteral("HDMI-1 \u00B7 1920 \u00D7 1080"));
        QCOMPARE(WindowPickTexts::appName(QString()), QStringLiteral("Window"));
        QCOMPARE(WindowPickTexts::appName(QStringLiteral("Files")), QStringLiteral("Files"));
    }

    void labelPlacement_data()
    {
        QTest::addColumn<QSizeF>("fitting");
        QTest::addColumn<QRectF>("highlight");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("fits") << QSizeF(200, 60) << QRectF(0, 0, 1000, 600) << QRectF(400, 270, 200, 60);
        QTest::newRow("narrower than its content")
            << QSizeF(500, 60) << QRectF(0, 0, 300, 200) << QRectF(12, 70, 276, 60);
        QTest::newRow("never under 160") << QSizeF(500, 60) << QRectF(100, 100, 100, 100) << QRectF(70, 120, 160, 60);
    }
    void labelPlacement()
    {
        QFETCH(QSizeF, fitting);
        QFETCH(QRectF, highlight);
        QFETCH(QRectF, frame);
        QCOMPARE(WindowPickTexts::labelFrame(fitting, highlight), frame);
    }

    void backdrop_data()
    {
        QTest::addColumn<WindowBackground>("background");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<WindowPadding>("padding");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        const QSize window(100, 50);
        QTest::newRow("wallpaper, medium, scale 1")
            << WindowBackground::wallpaper << false << WindowPadding::medium << 1.0 << QSize(196, 146);
        QTest::newRow("wallpaper, medium, scale 2")
            << WindowBackground::wallpaper << false << WindowPadding::medium << 2.0 << QSize(292, 242);
        QTest::newRow("small at 1.25 rounds half up")
            << WindowBackground::wallpaper << false << WindowPadding::small << 1.25 << QSize(160, 110);
        QTest::newRow("no padding") << WindowBackground::wallpaper << false << WindowPadding::none << 2.0 << window;
        QTest::newRow("wallpaper with Shift")
            << WindowBackground::wallpaper << true << WindowPadding::large << 1.0 << window;
        QTest::newRow("transparent") << WindowBackground::transparent << false << WindowPadding::large << 1.0 << window;
        QTest::newRow("transparent with Shift")
            << WindowBackground::transparent << true << WindowPadding::large << 1.0 << QSize(260, 210);
    }
    void backdrop()
    {
        QFETCH(WindowBackground, background);
        QFETCH(bool, shift);
        QFETCH(WindowPadding, padding);
        QFETCH(double, scale);
        QFETCH(QSize, size);
        QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        WindowCapture capture { image, 5u, scale };
        ScreenshotSettings settings;
        settings.windowBackground = background;
        settings.windowPadding = padding;
        std::optional<quint32> askedFor;
        const QImage result = WindowBackdropChoice::finish(capture, settings, shift, [&](std::optional<quint32> id) {
            askedFor = id;
            return WallpaperFill { QImage(), QColor(Qt::red) };
        });
        QCOMPARE(result.size(), size);
        if (size != image.size()) {
            QCOMPARE(askedFor, std::optional<quint32>(5));
            // The wallpaper shows through the window's transparent pixels too.
            QCOMPARE(QColor(result.pixel(result.width() / 2, result.height() / 2)), QColor(Qt::red));
        }
    }

    void wallpaper_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("desktopHasPicture");
        QTest::addColumn<QString>("expected"); // "desktop", "picture", or a colour name
        const QString fallback = Wallpaper::fallbackColor().name();
        QTest::newRow("desktop picture") << "desktop"
                                         << ""
                                         << "" << true << "desktop";
        QTest::newRow("no desktop picture") << "desktop"
                                            << ""
                                            << "" << false << fallback;
        QTest::newRow("own picture") << "picture"
                                     << "sea.png"
                                     << "" << true << "picture";
        QTest::newRow("missing picture") << "picture"
                                         << "gone.png"
                                         << "" << true << fallback;
        QTest::newRow("picture outside the folder") << "picture"
                                                    << "../sea.png"
                                                    << "" << true << fallback;
        QTest::newRow("colour") << "color"
                                << ""
                                << "#102030" << true << "#102030";
    }
    void wallpaper()
    {
        QFETCH(QString, choice);
        QFETCH(QString, picture);
        QFETCH(QString, color);
        QFETCH(bool, desktopHasPicture);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Wallpaper")));
        const QString folder = root.filePath(QStringLiteral("Wallpaper"));
        QImage sea(4, 4, QImage::Format_RGB32);
        sea.fill(Qt::blue);
        QVERIFY(sea.save(folder + QStringLiteral("/sea.png")));
        QVERIFY(sea.save(root.filePath(QStringLiteral("sea.png"))));
        QVariantMap stored { { DesktopSettings::Key::wallpaper, choice } };
        if (!picture.isEmpty())
            stored.insert(DesktopSettings::Key::pictureFile, picture);
        if (!color.isEmpty())
            stored.insert(DesktopSettings::Key::colorHex, color);
        QImage desktop(2, 2, QImage::Format_RGB32);
        desktop.fill(Qt::green);
        const WallpaperFill fill = Wallpaper::current(
            DesktopSettings(stored), 9u,
            [&](quint32 id) -> std::optional<QImage> {
                return desktopHasPicture && id == 9 ? std::optional<QImage>(desktop) : std::nullopt;
            },
            folder);
        QVERIFY(fill.image.isNull() != !fill.color.has_value());
        if (expected == QLatin1String("desktop"))
            QCOMPARE(fill.image.size(), QSize(2, 2));
        else if (expected == QLatin1String("picture"))
            QCOMPARE(fill.image.size(), QSize(4, 4));
        else
            QCOMPARE(fill.color->name(), expected);
    }

    // The picker over a fake window list, offscreen: hover, the label and every way it answers.
    void pickerAnswers_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("id");
        QTest::newRow("click a window") << QPoint(150, 150) << "click" << int(WindowPickerChoice::Kind::window) << 1u;
        QTest::newRow("click the desktop")
            << QPoint(900, 700) << "click" << int(WindowPickerChoice::Kind::screen) << 10u;
        QTest::newRow("click a full-screen window")
            << QPoint(1300, 300) << "click" << int(WindowPickerChoice::Kind::screen) << 20u;
        QTest::newRow("space") << QPoint(150, 150) << "space" << int(WindowPickerChoice::Kind::area) << 0u;
        QTest::newRow("escape") << QPoint(150, 150) << "escape" << int(WindowPickerChoice::Kind::cancel) << 0u;
        QTest::newRow("right click") << QPoint(150, 150) << "right" << int(WindowPickerChoice::Kind::cancel) << 0u;
        QTest::newRow("return does nothing") << QPoint(150, 150) << "return" << -1 << 0u;
    }
    void pickerAnswers()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QString, action);
        QFETCH(int, kind);
        QFETCH(quint32, id);
        const QList<ScreenDescription> screens { screen(10, QRect(0, 0, 1200, 800)),
            screen(20, QRect(1200, 0, 800, 600)) };
        const QList<CapturableWindow> windows = CapturableWindows::select(
            { window(1, QRect(100, 100, 300, 200)), window(2, QRect(1200, 0, 800, 600)) }, screens, ownPID);
        WindowPickerController::Environment environment;
        environment.pointer = [&] { return pointer; };
        environment.labels = std::make_shared<AppNames>(QHash<quint32, QString> { { 1, QStringLiteral("Files") } });
        WindowPickerController picker(windows, screens, {}, environment);
        QSignalSpy chosen(&picker, &WindowPickerController::chosen);
        picker.show();
        QCOMPARE(picker.overlays().size(), 2);
        WindowPickerOverlay *overlay = picker.overlays().first();
        if (action == QLatin1String("click"))
            QTest::mouseClick(overlay, Qt::LeftButton);
        else if (action == QLatin1String("right"))
            QTest::mouseClick(overlay, Qt::RightButton);
        else if (action == QLatin1String("space"))
            QTest::keyClick(overlay, Qt::Key_Space);
        else if (action == QLatin1String("escape"))
            QTest::keyClick(overlay, Qt::Key_Escape);
        else
            QTest::keyClick(overlay, Qt::Key_Return);
        if (kind < 0) {
            QCOMPARE(chosen.size(), 0);
            QVERIFY(picker.isShown());
            return;
        }
        QCOMPARE(chosen.size(), 1);
        const auto choice = chosen.first().first().value<WindowPickerChoice>();
        QCOMPARE(int(choice.kind), kind);
        if (choice.kind == WindowPickerChoice::Kind::window)
            QCOMPARE(choice.window->info.id, id);
        if (choice.kind == WindowPickerChoice::Kind::screen)
            QCOMPARE(choice.displayID, id);
        QVERIFY(!picker.isShown());
        // A late key or a second finish reports nothing more.
        picker.finish(WindowPickerChoice::area());
        QCOMPARE(chosen.size(), 1);
    }

    void pickerHighlightsAndLabelsTheTarget()
    {
        QPoint pointer(150, 150);
        const QList<ScreenDescription> screens { screen(10, QRect(0, 0, 1200, 800), 1, QStringLiteral("HDMI-1")),
            screen(20, QRect(1200, 0, 800, 600)) };
        WindowInfo notes = window(1, QRect(100, 100, 300, 200));
        notes.title = QStringLiteral("Notes");
        const QList<CapturableWindow> windows = CapturableWindows::select({ notes }, screens, ownPID);
        WindowPickerController::Environment environment;
        environment.pointer = [&] { return pointer; };
        environment.labels = std::make_shared<AppNames>(QHash<quint32, QString> { { 1, QStringLiteral("Files") } });
        WindowPickerController picker(windows, screens, {}, environment);
        picker.show();
        QCOMPARE(picker.overlays().at(0)->highlight(), std::optional<QRectF>(QRectF(100, 100, 300, 200)));
        QCOMPARE(picker.label()->app(), QStringLiteral("Files"));
        QCOMPARE(picker.label()->detail(), QStringLiteral("Notes \u00B7 300 \u00D7 200"));

        pointer = QPoint(900, 700);
        picker.updateHover();
        QCOMPARE(picker.overlays().at(0)->highlight(), std::optional<QRectF>(QRectF(0, 0, 1200, 800)));
        // The other display's overlay is dimmed all over: the highlight lies left of it.
        QCOMPARE(picker.overlays().at(1)->highlight(), std::optional<QRectF>(QRectF(-1200, 0, 1200, 800)));
        QCOMPARE(picker.label()->app(), QStringLiteral("Full Screen"));
        QCOMPARE(picker.label()->detail(), QStringLiteral("HDMI-1 \u00B7 1200 \u00D7 800"));
        picker.finish(WindowPickerChoice::cancel());
    }

    void pickerWithoutDisplaysCancelsAtOnce()
    {
        WindowPickerController picker({}, {}, {}, {});
        QSignalSpy chosen(&picker, &WindowPickerController::chosen);
        picker.show();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<WindowPickerChoice>().kind, WindowPickerChoice::Kind::cancel);
    }
};

QTEST_MAIN(WindowPickerTest)
#include "tst_windowpicker.moc"
