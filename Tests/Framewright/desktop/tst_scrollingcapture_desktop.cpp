#include "Framewright/Design/Glass.h"
#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"
#include "Support/ScrollPageWindow.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace ProgramDriver;

namespace {

constexpr quint32 ctrlAltSuper = ModifierKeys::stored(Modifier::ctrl | Modifier::alt | Modifier::super);
constexpr int pageWidth = 320;
constexpr int headerHeight = 40;
constexpr int viewportHeight = 280;
constexpr int footerHeight = 30;
const QString panelTitle = QStringLiteral("Lumatrope Scrolling Capture");

} // namespace

// A scrolling capture as a user makes one: the real program's hot key, a drag over a page that scrolls,
// Auto Scroll switched on in the panel and Done, and the tall image in the library. The panel is
// glass: run with and without a compositor (FW_COMPOSITOR=1).
// A whole user road: it drives the optimised program too (FW_OPTIMISED_PROGRAM=1).
class ScrollingCaptureDesktopTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_program;
    std::unique_ptr<ScrollPageWindow> m_page;
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    const QPoint m_pageAt { 120, 140 };

    QList<LibraryItem> records() const
    {
        const LibraryResult<QList<LibraryItem>> items = LibraryHistoryStore(libraryRoot()).load();
        return items ? items.value() : QList<LibraryItem>();
    }
    QImage stored(const LibraryItem &item) const { return QImage(LibraryHistoryStore(libraryRoot()).filePath(item)); }
    QRect pageFrame() const { return QRect(m_pageAt, m_page->size()); }

    // The overlay is up when the page shows dimmed.
    bool overlayShown()
    {
        const GrabResult grab = m_grabber->grabArea(QRect(pageFrame().topLeft() + QPoint(5, 5), QSize(1, 1)), false);
        return grab.ok() && grab.image.pixel(0, 0) != m_page->header.pixel(5, 5);
    }

    std::optional<QRect> panelPlate()
    {
        const QStringList panels = windowsTitled(m_program.processId(), panelTitle);
        if (panels.size() != 1)
            return std::nullopt;
        const std::optional<QRect> frame = windowGeometry(panels.first());
        if (!frame)
            return std::nullopt;
        return frame->marginsRemoved(GlassBackground::shadowMargins(FloatingWindowHints::compositorRunning()));
    }

    static bool click(const QPoint &at)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1") });
    }

    static QPoint pointer()
    {
        const QString out
            = QString::fromUtf8(output(QStringLiteral("xdotool"), { QStringLiteral("getmouselocation") }));
        const QStringList parts = out.split(QLatin1Char(' '));
        if (parts.size() < 2)
            return {};
        return QPoint(parts[0].section(QLatin1Char(':'), 1).toInt(), parts[1].section(QLatin1Char(':'), 1).toInt());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_page = std::make_unique<ScrollPageWindow>(
            ScrollPageWindow::Layout { pageWidth, headerHeight, viewportHeight, footerHeight, 1300 });
        m_page->move(m_pageAt);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        QTRY_VERIFY(samePixels(
            m_grabber->grabArea(pageFrame(), false).image.copy(0, 0, pageWidth, headerHeight), m_page->header));
        QVERIFY(setShortcut(QStringLiteral("scrolling"), int(KeyCode::s), ctrlAltSuper));
        QVERIFY(startProgram(m_program));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning)
            QVERIFY(stopProgram(m_program));
    }

    void autoScrollCapturesTheWholePage()
    {
        QVERIFY(xdotool({ "mousemove", "900", "700" }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+super+s"), [this] { return overlayShown(); }));
        QTRY_VERIFY(!keyboardIsFree());
        const QRect frame = pageFrame();
        const QPoint end = frame.topLeft() + QPoint(frame.width(), frame.height());
        // The drag runs while this process keeps painting its page: the page must show again at once
        // when the overlay goes, as any program's window would.
        QProcess drag;
        drag.start(QStringLiteral("xdotool"),
            { "mousemove", QString::number(frame.x()), QString::number(frame.y()), "mousedown", "1", "mousemove",
                QString::number(frame.center().x()), QString::number(frame.center().y()), "mousemove",
                QString::number(end.x()), QString::number(end.y()), "mouseup", "1", "key", "Return" });
        QTRY_COMPARE_WITH_TIMEOUT(drag.state(), QProcess::NotRunning, 10000);
        QCOMPARE(drag.exitCode(), 0);

        // The panel stands beside the page; nothing of ours lies on the page.
        QTRY_VERIFY_WITH_TIMEOUT(panelPlate().has_value(), 10000);
        const QRect plate = *panelPlate();
        const auto describe = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(!plate.intersects(frame),
            qPrintable(QStringLiteral("panel at %1 lies on the page at %2").arg(describe(plate), describe(frame))));
        QTRY_VERIFY(
            samePixels(m_grabber->grabArea(frame, false).image.copy(0, 0, pageWidth, headerHeight), m_page->header));

        // Auto Scroll: the switch at the right end of its row, above the buttons. It is off until the
        // first frame is stitched, so it is clicked until the page starts to move; a step is given time
        // enough that a second click never switches it off again.
        QScrollBar *bar = m_page->area->verticalScrollBar();
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The panel grows downward as the size read-out appears; its top stays.
                const std::optional<QRect> now = panelPlate();
                if (!now || now->top() != plate.top())
                    return false;
                const QPoint autoScroll(now->right() - 16 - 19, now->bottom() - 16 - 28 - 6 - 8 - 11);
                return click(autoScroll) && QTest::qWaitFor([bar] { return bar->value() > 0; }, 6000);
            },
            40000));
        const QPoint before = pointer();
        QTRY_COMPARE_WITH_TIMEOUT(
            m_page->area->verticalScrollBar()->value(), m_page->area->verticalScrollBar()->maximum(), 60000);
        // Every step put the pointer back where it was.
        QTRY_COMPARE(pointer(), before);
        // This process paints the page: the last step shows on screen once its event loop has run, and
        // only then is the page's end there for Done to take.
        QTRY_VERIFY(samePixels(m_grabber->grabArea(frame, false).image, m_page->view()));

        // Done, the bottom-right button.
        const QRect last = *panelPlate();
        QVERIFY(click(QPoint(last.right() - 16 - 14, last.bottom() - 16 - 14)));
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 30000);
        const LibraryItem item = records().first();
        QCOMPARE(*item.source, LibraryCaptureSource::scrolling);
        QString why;
        QVERIFY2(samePixels(stored(item), m_page->expected(), &why), qPrintable(why));
        QTRY_VERIFY(windowsTitled(m_program.processId(), panelTitle).isEmpty());
    }
};

QTEST_MAIN(ScrollingCaptureDesktopTest)
#include "tst_scrollingcapture_desktop.moc"
