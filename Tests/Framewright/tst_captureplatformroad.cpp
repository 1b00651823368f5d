#include "CaptureFakes.h"
#include "Framewright/App/PlatformHotKeys.h"
#include "Framewright/Capture/CaptureErrorPresenter.h"
#include "Framewright/Capture/CaptureService.h"
#include "Framewright/Shortcuts/Shortcut.h"
#include "Platform/Keys/KeySymbols.h"
#include "Platform/StandIns/TestCapturePlatform.h"
#include "ShellFixture.h"

#include <QPainter>
#include <QTest>

Q_DECLARE_METATYPE(GrabError)

namespace {

template<typename T> T result(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// A root window whose every 40-pixel cell has a colour of its own, so that a still cut from the wrong
// place or at the wrong size shows it.
QImage rootPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    for (int y = 0; y < size.height(); y += 40) {
        for (int x = 0; x < size.width(); x += 40)
            painter.fillRect(x, y, 40, 40, QColor((x / 40 * 37) % 256, (y / 40 * 53) % 256, (x + y) / 40 % 7 * 36));
    }
    return picture;
}

QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The capture roads over the capture platform, without a display: the service asks the test backend
// for its screens, windows and stills, and a failed grab reaches the user's error path.
class CapturePlatformRoadTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestCapturePlatform> m_platform;
    std::unique_ptr<CaptureService> m_service;
    const QImage m_root = rootPicture(QSize(4000, 1600));
    const quint32 main = displayIdentifier("main");
    const quint32 retina = displayIdentifier("retina");
    const quint32 editor = 0x600001;

    void makeService()
    {
        m_service = std::make_unique<CaptureService>(CaptureService::platformEnvironment(*m_platform));
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestCapturePlatform>();
        m_platform->setScreens(fakeScreens());
        m_platform->setWindows({ fakeWindow(editor, QRect(200, 120, 640, 400), 4242, QStringLiteral("Notes")) });
        m_platform->setRootPicture(m_root);
        makeService();
    }
    void cleanup()
    {
        m_service.reset();
        m_platform.reset();
    }

    void captures_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QRectF>("rect"); // points on the display
        QTest::addColumn<QRect>("native"); // the part of the root window the still shows
        QTest::newRow("whole display") << "main" << QRectF(0, 0, 1440, 900) << QRect(0, 0, 1440, 900);
        QTest::newRow("area") << "main" << QRectF(100, 50, 300, 200) << QRect(100, 50, 300, 200);
        QTest::newRow("area at twice the pixels") << "retina" << QRectF(100, 50, 100, 50) << QRect(1640, 100, 200, 100);
    }
    void captures()
    {
        QFETCH(QString, display);
        QFETCH(QRectF, rect);
        QFETCH(QRect, native);
        const CaptureRegion region(displayIdentifier(display), rect);
        const CaptureResult<QImage> still = result(m_service->capture(region, false, {}, false));
        QVERIFY(still.ok());
        QCOMPARE(rgb(still.value()), rgb(m_root.copy(native)));
    }

    void stillsOfEveryDisplay()
    {
        const QHash<quint32, QImage> stills = result(m_service->stills({ main, retina }));
        QCOMPARE(stills.size(), 2);
        QCOMPARE(rgb(stills.value(main)), rgb(m_root.copy(0, 0, 1440, 900)));
        // The retina display's still has its points' size at its pixels.
        QCOMPARE(stills.value(retina).size(), QSize(2560, 1600));
        QCOMPARE(rgb(stills.value(retina)), rgb(m_root.copy(1440, 0, 2560, 1600)));
    }

    void window()
    {
        const CaptureResult<WindowCapture> capture = result(m_service->captureWindow(editor, false, false));
        QVERIFY(capture.ok());
        QCOMPARE(capture.value().displayID, main);
        QCOMPARE(rgb(capture.value().image), rgb(m_root.copy(200, 120, 640, 400)));
    }

    // What the user is told when a grab fails: the permission window where the screen may not be read,
    // the alert with the error's words otherwise.
    void failures_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<GrabError>("failing");
        QTest::addColumn<QString>("told");
        const QString alert = QStringLiteral("alert Lumatrope couldn't finish|");
        QTest::newRow("the server went away")
            << "area" << GrabError::ServerGone << alert + CaptureError::fromGrab(GrabError::ServerGone).description();
        QTest::newRow("no picture") << "area" << GrabError::Failed
                                    << alert + CaptureError(CaptureServiceError::missingImage).description();
        QTest::newRow("the window went away") << "window" << GrabError::WindowGone
                                              << alert + CaptureError(CaptureServiceError::missingWindow).description();
        QTest::newRow("no display") << "disconnected" << GrabError::None
                                    << QStringLiteral("permission %1").arg(int(PermissionKind::screenRecording));
    }
    void failures()
    {
        QFETCH(QString, road);
        QFETCH(GrabError, failing);
        QFETCH(QString, told);
        m_platform->failGrabs(failing);
        if (road == QLatin1String("disconnected")) {
            m_platform->disconnect();
            makeService();
        }
        const std::optional<CaptureError> error = [&]() -> std::optional<CaptureError> {
            if (road == QLatin1String("window")) {
                const CaptureResult<WindowCapture> capture = result(m_service->captureWindow(editor, false, false));
                return capture.ok() ? std::nullopt : std::optional(capture.error());
            }
            const CaptureResult<QImage> still
                = result(m_service->capture(CaptureRegion(main, QRectF(10, 10, 100, 100)), false, {}, false));
            return still.ok() ? std::nullopt : std::optional(still.error());
        }();
        QVERIFY(error);
        FakeEnvironment environment;
        CaptureErrorPresenter(environment).present(*error);
        QCOMPARE(environment.events, QStringList { told });
    }

    // A capture cancelled before its turn leaves the screen ungrabbed; the one before it is delivered.
    void cancel()
    {
        m_platform->holdGrabs();
        QFuture<CaptureResult<QImage>> first
            = m_service->capture(CaptureRegion(main, QRectF(0, 0, 200, 100)), false, {}, false);
        QFuture<CaptureResult<QImage>> second
            = m_service->capture(CaptureRegion(main, QRectF(300, 300, 200, 100)), false, {}, false);
        QTRY_COMPARE(m_platform->begunGrabs(), 1);
        second.cancel();
        m_platform->release();
        const CaptureResult<QImage> delivered = result(first);
        QVERIFY(delivered.ok());
        QCOMPARE(rgb(delivered.value()), rgb(m_root.copy(0, 0, 200, 100)));
        second.waitForFinished();
        QVERIFY(second.isCanceled());
        QCOMPARE(second.resultCount(), 0);
        QCOMPARE(m_platform->grabCount(), 1);
    }

    // The application's hot keys held by the platform: a press reports the shortcut's id, a
    // combination another program holds is taken.
    void hotKeys()
    {
        PlatformHotKeys keys(*m_platform);
        QList<int> pressed;
        keys.setOnPress([&pressed](int id) { pressed.append(id); });
        const Shortcut area(KeyCode::a, Modifier::ctrl | Modifier::shift);
        const Shortcut window(KeyCode::s, Modifier::ctrl | Modifier::shift);
        m_platform->takeByOthers(*KeySymbols::keysymForKeyCode(window.keyCode), window.modifiers);
        QCOMPARE(keys.grab(4, area), HotKeyBackend::Grab::held);
        QCOMPARE(keys.grab(5, window), HotKeyBackend::Grab::taken);
        QCOMPARE(keys.grab(6, Shortcut(-1, Modifier::ctrl)), HotKeyBackend::Grab::impossible);
        QVERIFY(m_platform->pressHotKey(4));
        QCOMPARE(pressed, QList<int> { 4 });
        keys.releaseAll();
        QVERIFY(!m_platform->pressHotKey(4));
    }
};

QTEST_MAIN(CapturePlatformRoadTest)
#include "tst_captureplatformroad.moc"
