#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Platform/X11/Windows/InkWindows.h"
#include "Support/PatternWindow.h"
#include "Support/ProgramDriver.h"
#include "Support/ShownInk.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <memory>

using namespace ProgramDriver;

namespace {

const QColor backdropColor(40, 90, 160);
const QRect backdropAt(200, 150, 500, 400);
const QString title = QStringLiteral("Ink Windows Test");

// Counts the presses that reach a window.
class Presses : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A ring two pixels wide inside the piece, half opaque red, half a soft blue that shows differently
// with and without a compositor; the middle is left out of the shape.
InkWindows::Piece ring(const QRect &geometry)
{
    QImage pixels(geometry.size(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    painter.fillRect(QRect(QPoint(0, 0), geometry.size()), QColor(255, 0, 0));
    painter.fillRect(QRect(QPoint(0, 0), QSize(geometry.width(), 2)), QColor(0, 0, 255, 160));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect middle = QRect(QPoint(0, 0), geometry.size()).adjusted(2, 2, -2, -2);
    painter.fillRect(middle, Qt::transparent);
    painter.end();
    return { geometry, pixels, QRegion(QRect(QPoint(0, 0), geometry.size())) - QRegion(middle) };
}

} // namespace

// Windows of bare pixels (FW_COMPOSITOR=1 runs them once more under a compositor): each shows its
// pixels where it lies and nothing outside its shape, lets clicks through, and goes with its owner.
class InkWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_grabber = XcbScreenGrabber::create();
        QVERIFY(m_grabber);
        m_backdrop = showBackdrop(*m_grabber, backdropAt, backdropColor);
        QVERIFY(m_backdrop);
        m_backdrop->installEventFilter(&m_presses);
    }

    void eachPieceShowsItsInkAndNothingElse()
    {
        const QList<InkWindows::Piece> pieces = { ring(QRect(backdropAt.topLeft() + QPoint(20, 30), QSize(120, 40))),
            ring(QRect(backdropAt.topLeft() + QPoint(200, 100), QSize(33, 150))) };
        const InkWindows windows([pieces] { return pieces; }, title);
        QTRY_VERIFY(windows.shown().isFinished());
        QCOMPARE(windows.shown().result().size(), 2);
        QCOMPARE(windowsNamed(QCoreApplication::applicationPid(), QStringLiteral("^%1$").arg(title)).size(), 2);

        const bool composited = FloatingWindowHints::compositorRunning();
        for (const InkWindows::Piece &piece : pieces) {
            // The piece and three pixels of the backdrop round it.
            const QRect around = piece.geometry.adjusted(-3, -3, 3, 3);
            QImage expected(around.size(), QImage::Format_RGB32);
            expected.fill(backdropColor);
            for (const QRect &rect : piece.shape) {
                for (int y = rect.top(); y <= rect.bottom(); ++y) {
                    for (int x = rect.left(); x <= rect.right(); ++x)
                        expected.setPixel(x + 3, y + 3, shownOver(piece.pixels.pixel(x, y), backdropColor, composited));
                }
            }
            QString difference;
            // A compositor may show the windows a frame after the server maps them.
            const bool shown
                = QTest::qWaitFor([&] { return screenShows(*m_grabber, around, expected, &difference); }, 5000);
            QVERIFY2(shown, qPrintable(difference));
        }
    }

    // A click on the ink reaches the window beneath it.
    void clicksGoThrough()
    {
        const InkWindows::Piece piece = ring(QRect(backdropAt.topLeft() + QPoint(50, 200), QSize(60, 60)));
        const InkWindows windows([piece] { return QList<InkWindows::Piece> { piece }; }, title);
        QTRY_VERIFY(windows.shown().isFinished());
        QCOMPARE(windows.shown().result().size(), 1);
        m_presses.count = 0;
        const QPoint onInk = piece.geometry.topLeft() + QPoint(1, 10);
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(onInk.x()), QString::number(onInk.y()),
            QStringLiteral("click"), QStringLiteral("1") }));
        QTRY_COMPARE(m_presses.count, 1);
    }

    // Deleting the owner takes the windows off the screen, also while they are still being made.
    void theyGoWithTheirOwner_data()
    {
        QTest::addColumn<bool>("waitForThem");
        QTest::newRow("shown") << true;
        QTest::newRow("still being made") << false;
    }
    void theyGoWithTheirOwner()
    {
        QFETCH(bool, waitForThem);
        const InkWindows::Piece piece = ring(QRect(backdropAt.topLeft() + QPoint(300, 250), QSize(80, 50)));
        QFuture<QList<quint32>> shown;
        {
            const InkWindows windows(
                [piece, waitForThem] {
                    // Made slowly enough that the owner goes first.
                    if (!waitForThem)
                        QThread::msleep(300);
                    return QList<InkWindows::Piece> { piece };
                },
                title);
            shown = windows.shown();
            if (waitForThem) {
                QTRY_VERIFY(shown.isFinished());
                QTRY_VERIFY(!screenShowsOnly(*m_grabber, piece.geometry, backdropColor));
            }
        }
        shown.waitForFinished();
        QCOMPARE(shown.result().isEmpty(), !waitForThem);
        QTRY_VERIFY(windowsNamed(QCoreApplication::applicationPid(), QStringLiteral("^%1$").arg(title)).isEmpty());
        QTRY_VERIFY(screenShowsOnly(*m_grabber, piece.geometry, backdropColor));
    }

private:
    std::unique_ptr<XcbScreenGrabber> m_grabber;
    std::unique_ptr<PatternWindow> m_backdrop;
    Presses m_presses;
};

QTEST_MAIN(InkWindowsTest)
#include "tst_inkwindows.moc"
