/*
 * Drives the floating capture preview through real widgets on the primary screen and reads back
 * what its panel and view show. Content goes in through show(), with a placement beside a card or
 * over a window, or through update(), and the outcome is read from isShowing(), content(), panel()
 * and view(). The frame expected beside a card is computed with CapturePreviewLayout from the same
 * screen area, so that test names no screen size. What fades, is measured or is decoded later is
 * awaited with the QTRY macros, which keep the event loop running; the rest must hold as soon as
 * the call returns.
 */
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Media/MoviePlayerView.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/CapturePreviewView.h"
#include "Framewright/QuickAccess/CardButtons.h"
#include "FramewrightCore/Layout/CapturePreviewLayout.h"
#include "Platform/Media/MediaDecoder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Answers for any path without opening a file, so the tests can name files that need not exist.
// The fixed 1200 x 900 pixels from info() are what the measured sizes further down are derived
// from.
class StillDecoder final : public MediaDecoder
{
public:
    QImage thumbnail(const QString &, LibraryMediaKind, int maxPixelSize) override
    {
        // The same 4:3 shape that info() reports, with the longer side at the limit: 640 gives 640
        // x 480.
        QImage image(maxPixelSize, maxPixelSize * 3 / 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    }
    LibraryMediaInfo info(const QString &, LibraryMediaKind) override { return { QSize(1200, 900), {}, 10 }; }
};

QImage picture(const QSize &size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// Each call makes a new id, so two stills of equal size are still different captures to
// isShowing(). The picture comes along at the content's own size.
CapturePreview::Content still(const QSizeF &size = QSizeF(400, 300))
{
    return { QUuid::createUuid(), QString(), LibraryMediaKind::image, size, picture(size.toSize()) };
}

// Sends a press without a release, and it has been handled when the call returns. Going through
// QApplication lets event filters on the application see it too, even when the pressed widget does
// not belong to the preview.
void press(QWidget *widget, const QPoint &at)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class CapturePreviewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Thumbnails> m_thumbnails;
    std::unique_ptr<CapturePreview> m_preview;

    // The screen less the space reserved for bars and docks, in the floating-point form the layout
    // functions take.
    QRectF box() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

private Q_SLOTS:
    void init()
    {
        m_thumbnails = std::make_unique<Thumbnails>(std::make_shared<StillDecoder>());
        m_preview = std::make_unique<CapturePreview>(m_thumbnails.get());
    }
    void cleanup()
    {
        // The preview was given a bare pointer to the thumbnails, so it has to be destroyed before
        // them.
        m_preview.reset();
        m_thumbnails.reset();
    }

    // The rows agree with twice the longer side, rounded up to a step: 1000 gives 2000 and then
    // 2048, 300 gives 600 and then 640. 320 gives exactly 640 and must stay there instead of
    // moving on to the next step.
    void loadPixels_data()
    {
        QTest::addColumn<QSizeF>("media");
        QTest::addColumn<int>("pixels");
        QTest::newRow("large") << QSizeF(1000, 600) << 2048;
        QTest::newRow("small") << QSizeF(300, 200) << 640;
        QTest::newRow("exact") << QSizeF(320, 64) << 640;
    }
    void loadPixels()
    {
        QFETCH(QSizeF, media);
        QFETCH(int, pixels);
        QCOMPARE(CapturePreview::loadPixels(media), pixels);
    }

    // A GIF counts one pixel as one point, while a still is divided by the scale: 600 x 400 at
    // scale 2 becomes 300 x 200.
    void pointSizes()
    {
        LibraryItem gif(QUuid::createUuid(), LibraryMediaKind::gif, "a/b.gif", QDateTime::currentDateTime(), 600, 400);
        LibraryItem png(
            QUuid::createUuid(), LibraryMediaKind::image, "a/b.png", QDateTime::currentDateTime(), 600, 400);
        QCOMPARE(CapturePreview::pointSize(gif, "/b.gif", 2, *m_thumbnails), QSizeF(600, 400));
        QCOMPARE(CapturePreview::pointSize(png, "/b.png", 2, *m_thumbnails), QSizeF(300, 200));
        // An item recorded as 0 x 0 has no usable size, so the first call answers at once with an
        // invalid one. After the service has read the file's info, the same call gives 1200 x 900
        // over 2, which is 600 x 450.
        LibraryItem unknown(
            QUuid::createUuid(), LibraryMediaKind::image, "a/c.png", QDateTime::currentDateTime(), 0, 0);
        QCOMPARE(CapturePreview::pointSize(unknown, "/c.png", 2, *m_thumbnails), QSizeF());
        QFuture<LibraryMediaInfo> read = m_thumbnails->info("/c.png", LibraryMediaKind::image);
        QTRY_VERIFY(read.isFinished());
        QCOMPARE(CapturePreview::pointSize(unknown, "/c.png", 2, *m_thumbnails), QSizeF(600, 450));
    }

    void placedBesideACard_data()
    {
        QTest::addColumn<int>("edge");
        QTest::newRow("cards on the left") << 0;
        QTest::newRow("cards on the right") << 1;
    }
    // The card is 210 wide. On the right it starts 250 before the edge of the box, which leaves
    // the same gap of 40 that the left card has from zero.
    void placedBesideACard()
    {
        QFETCH(int, edge);
        const auto side = static_cast<QuickAccessEdge>(edge);
        const QRectF card = side == QuickAccessEdge::left ? QRectF(40, box().bottom() - 250, 210, 150)
                                                          : QRectF(box().right() - 250, box().bottom() - 250, 210, 150);
        const CapturePreview::Content content = still(QSizeF(4000, 3000));
        m_preview->show(content, CapturePreview::Placement::beside(card, side));
        const QSizeF media = CapturePreviewLayout::size(content.size, box());
        const QRectF frame = CapturePreviewLayout::frame(media, card, side, box());
        // The panel is larger than the picture's frame by the transparent margin on each side. The
        // margin is added before rounding to whole pixels, and the order matters for a fractional
        // frame.
        QCOMPARE(m_preview->panel()->geometry(),
            frame
                .adjusted(
                    -CapturePreview::margin, -CapturePreview::margin, CapturePreview::margin, CapturePreview::margin)
                .toRect());
        QCOMPARE(m_preview->view()->mediaSize(), media);
        QVERIFY(m_preview->panel()->isVisible());
        // The preview must not take the keyboard from the window the user is working in.
        QVERIFY(!m_preview->panel()->acceptsFocus());
    }

    // The fourth argument of show() is called when that content stops being shown, whether by
    // replacement or by close(), and once per showing.
    void replacingAndClosing()
    {
        int firstClosed = 0;
        int secondClosed = 0;
        const CapturePreview::Content first = still();
        const CapturePreview::Content second = still(QSizeF(300, 200));
        const auto placement = CapturePreview::Placement::beside(QRectF(40, 300, 210, 150), QuickAccessEdge::left);
        m_preview->show(first, placement, {}, [&] { ++firstClosed; });
        HUDPanel *panel = m_preview->panel();
        m_preview->show(second, placement, {}, [&] { ++secondClosed; });
        // A replacement reuses the panel, so a pointer to it stays good from one capture to the
        // next.
        QCOMPARE(m_preview->panel(), panel);
        QCOMPARE(firstClosed, 1);
        QVERIFY(m_preview->isShowing(second.id));
        QVERIFY(!m_preview->isShowing(first.id));

        m_preview->close();
        QCOMPARE(secondClosed, 1);
        QVERIFY(!m_preview->isShowing());
        // Closing again while nothing is shown must not report a second time.
        m_preview->close();
        QCOMPARE(secondClosed, 1);
        // isShowing() turns false at once, but the panel stays visible until its fade has run out.
        QTRY_VERIFY(!panel->isVisible());

        // Closed and opened again before the fade ends: the panel stays up.
        m_preview->show(first, placement);
        m_preview->close();
        m_preview->show(second, placement);
        QTRY_COMPARE(panel->windowOpacity(), 1.0);
        QVERIFY(panel->isVisible());
        QVERIFY(m_preview->isShowing(second.id));
    }

    // update() follows a selection: another capture replaces the shown one and no selection closes
    // the preview, but only when it was placed over a window.
    void followsASelectionOverAWindow()
    {
        QWidget window;
        window.setGeometry(100, 100, 500, 400);
        window.show();
        const CapturePreview::Content first = still();
        m_preview->show(first, CapturePreview::Placement::over(&window));
        const CapturePreview::Content second = still(QSizeF(200, 100));
        m_preview->update(second);
        QVERIFY(m_preview->isShowing(second.id));
        // The same capture again must leave the preview open; update() is no toggle.
        m_preview->update(second);
        QVERIFY(m_preview->isShowing(second.id));
        m_preview->update(std::nullopt);
        QVERIFY(!m_preview->isShowing());

        // Beside a card, a selection changes nothing.
        m_preview->show(first, CapturePreview::Placement::beside(QRectF(40, 300, 210, 150), QuickAccessEdge::left));
        m_preview->update(std::nullopt);
        QVERIFY(m_preview->isShowing(first.id));

        // The window it stands over closing closes it.
        m_preview->show(first, CapturePreview::Placement::over(&window));
        window.close();
        QVERIFY(!m_preview->isShowing());
    }

    // Pinning needs both a handler and a still. The first showing lacks the handler, the second is
    // a movie, and only the third has both.
    void pinOnlyForStillsWithAHandler()
    {
        const auto placement = CapturePreview::Placement::beside(QRectF(40, 300, 210, 150), QuickAccessEdge::left);
        std::optional<QRectF> pinnedAt;
        int pins = 0;
        const auto onPin = [&](const CapturePreview::Content &, const std::optional<QRectF> &frame) {
            ++pins;
            pinnedAt = frame;
        };
        m_preview->show(still(), placement);
        QVERIFY(!m_preview->view()->canPin());
        CapturePreview::Content movie { QUuid::createUuid(), "/m.mp4", LibraryMediaKind::movie, QSizeF(320, 240),
            picture() };
        m_preview->show(movie, placement, onPin);
        QVERIFY(!m_preview->view()->canPin());
        m_preview->show(still(), placement, onPin);
        QVERIFY(m_preview->view()->canPin());
        // Emitting the view's signal stands for a click on the pin button. The handler runs once
        // and the preview closes itself.
        Q_EMIT m_preview->view()->pinRequested();
        QCOMPARE(pins, 1);
        QVERIFY(!m_preview->isShowing());
        QVERIFY(pinnedAt);
        // The handler gets the frame of the picture itself, 400 x 300, without the panel's margin.
        QCOMPARE(pinnedAt->size(), QSizeF(400, 300));
    }

    // A movie gets the media viewer's player over its picture, playing at once; a still or a GIF
    // gets none. The player goes with the movie: replaced by another capture or closed.
    void aMovieHasAPlayer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("player");
        QTest::newRow("image") << int(LibraryMediaKind::image) << false;
        QTest::newRow("gif") << int(LibraryMediaKind::gif) << false;
        QTest::newRow("movie") << int(LibraryMediaKind::movie) << true;
    }
    void aMovieHasAPlayer()
    {
        QFETCH(int, kind);
        QFETCH(bool, player);
        const auto placement = CapturePreview::Placement::beside(QRectF(40, 300, 210, 150), QuickAccessEdge::left);
        const CapturePreview::Content content { QUuid::createUuid(), QStringLiteral("/nowhere/clip"),
            LibraryMediaKind(kind), QSizeF(320, 240), picture() };
        m_preview->show(content, placement);
        CapturePreviewView *view = m_preview->view();
        QCOMPARE(view->player() != nullptr, player);
        if (player) {
            // The QPointer turns null when the player is destroyed, which tells a player that was
            // deleted from one the view merely let go of.
            QPointer<MoviePlayerView> shown = view->player();
            // The player is a child of the plate, so its geometry is moved by the plate's position
            // before it is compared with a rectangle in the view's coordinates.
            QCOMPARE(QRectF(shown->geometry().translated(view->plate()->pos())), view->mediaRect());
            QCOMPARE(shown->focusPolicy(), Qt::NoFocus);
            // The buttons stay above the movie.
            QVERIFY(view->plate()->children().indexOf(shown) < view->plate()->children().indexOf(view->closeButton()));
            m_preview->show(still(), placement);
            // The view gives up its player within show(), while the object itself may be deleted a
            // little later, hence the waiting check after this one.
            QVERIFY(!view->player());
            QTRY_VERIFY(!shown);
            m_preview->show(content, placement);
            QVERIFY(view->player());
        }
        m_preview->close();
        QTRY_VERIFY(!view->player());
    }

    // A click on the picture keeps the preview; one in its transparent margin, or in another window
    // of ours, closes it.
    void clicks()
    {
        const auto placement = CapturePreview::Placement::beside(QRectF(40, 300, 210, 150), QuickAccessEdge::left);
        m_preview->show(still(), placement);
        CapturePreviewView *view = m_preview->view();
        press(view, view->plateRect().center());
        QVERIFY(m_preview->isShowing());
        // Near the view's corner, outside the plate but still inside the panel.
        press(view, QPoint(5, 5));
        QVERIFY(!m_preview->isShowing());

        QWidget other;
        other.resize(100, 100);
        other.show();
        m_preview->show(still(), placement);
        press(&other, QPoint(10, 10));
        QVERIFY(!m_preview->isShowing());
    }

    void measuresContentWithoutSize()
    {
        // Neither size nor picture is known, so both have to come from the thumbnail service after
        // the preview is already up.
        CapturePreview::Content unsized { QUuid::createUuid(), "/shot.png", LibraryMediaKind::image, QSizeF(),
            QImage() };
        m_preview->show(unsized, CapturePreview::Placement::beside(QRectF(40, 300, 210, 150), QuickAccessEdge::left));
        // Half the box's width at 16:10 first, then the measured size.
        const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        QCOMPARE(m_preview->view()->mediaSize(), CapturePreviewLayout::size(QSizeF(), box()));
        // Pixels become points by the screen's ratio: at 2, 1200 x 900 is 600 x 450. The content
        // held by the preview is updated as well, not just its view.
        QTRY_COMPARE(m_preview->content()->size, QSizeF(1200, 900) / scale);
        QCOMPARE(m_preview->view()->mediaSize(), CapturePreviewLayout::size(QSizeF(1200, 900) / scale, box()));
        // The sharper picture arrives through the thumbnail service.
        QTRY_VERIFY(!m_preview->view()->image().isNull());
    }
};

// Widgets need a QApplication, which this macro creates before it runs the private slots.
QTEST_MAIN(CapturePreviewTest)
#include "tst_capturepreview.moc"
