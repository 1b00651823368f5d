#include "Platform/X11/Capture/XcbScreenGrabber.h"
#include "Platform/X11/DisplayConnection.h"
#include "Platform/X11/Windows/EwmhWindowList.h"
#include "Platform/X11/XcbConnection.h"
#include "Support/PatternWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

namespace {

QRect onScreen(const QWindow &w)
{
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

} // namespace

class X11GrabTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XcbScreenGrabber> m_shm;
    std::unique_ptr<XcbScreenGrabber> m_plain;
    std::unique_ptr<PatternWindow> m_window;

    // Waits until the window shows its picture on screen.
    bool showAndWait(PatternWindow &w, const QPoint &at)
    {
        w.setPosition(at);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const GrabResult r = m_plain->grabArea(onScreen(w), false);
            if (r.ok() && samePixels(r.image, w.picture()))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_shm = XcbScreenGrabber::create();
        m_plain = XcbScreenGrabber::create(XcbScreenGrabber::Transport::GetImage);
        QVERIFY(m_shm && m_plain);
        QVERIFY(m_shm->usesSharedMemory());
        QVERIFY(!m_plain->usesSharedMemory());
        m_window = std::make_unique<PatternWindow>(PatternWindow::pattern(QSize(300, 200)));
        QVERIFY(showAndWait(*m_window, QPoint(100, 150)));
    }

    void bothTransportsShowThePattern()
    {
        const QRect area = onScreen(*m_window);
        QString why;
        for (XcbScreenGrabber *grabber : { m_shm.get(), m_plain.get() }) {
            const GrabResult r = grabber->grabArea(area, false);
            QVERIFY(r.ok());
            QCOMPARE(r.area, area);
            QCOMPARE(r.image.format(), QImage::Format_RGB32);
            QVERIFY2(samePixels(r.image, m_window->picture(), &why), qPrintable(why));
            // Every pixel is opaque, as Qt's 32-bit RGB format requires.
            QCOMPARE(qAlpha(reinterpret_cast<const QRgb *>(r.image.constBits())[0]), 255);
        }
        const QRect root = m_shm->rootGeometry();
        const GrabResult a = m_shm->grabArea(root, false);
        const GrabResult b = m_plain->grabArea(root, false);
        QVERIFY(a.ok() && b.ok());
        QVERIFY2(samePixels(a.image, b.image, &why), qPrintable(why));
    }

    void segmentsAreReused()
    {
        // A grab kept alive holds its segment; the next grab gets another one, and both stay valid.
        const QRect area = onScreen(*m_window);
        GrabResult first = m_shm->grabArea(area, false);
        GrabResult second = m_shm->grabArea(area, false);
        QVERIFY(first.ok() && second.ok());
        QVERIFY(first.image.constBits() != second.image.constBits());
        QVERIFY(samePixels(first.image, m_window->picture()));
        const uchar *firstBits = first.image.constBits();
        const uchar *secondBits = second.image.constBits();
        first = {};
        second = {};
        // Released segments stay attached and serve the next grab.
        const GrabResult third = m_shm->grabArea(area, false);
        QVERIFY(third.image.constBits() == firstBits || third.image.constBits() == secondBits);
        QVERIFY(samePixels(third.image, m_window->picture()));
    }

    void aStreamKeepsItsSegments()
    {
        // A recording's grabs come and go several at a time; the segments they used stay attached
        // for the next ones instead of being made again at a frame's cost each.
        auto grabber = XcbScreenGrabber::create();
        QVERIFY(grabber && grabber->usesSharedMemory());
        const QRect area = onScreen(*m_window);
        grabber->prepareStream(area, 4, 3);
        // Besides the page the grabber proved the server's reach with.
        QCOMPARE(grabber->sharedSegments(), size_t(1 + 3));
        {
            QList<GrabResult> held;
            for (int i = 0; i < 4; ++i)
                held.append(grabber->grabArea(area, false));
            QVERIFY(samePixels(held.last().image, m_window->picture()));
        }
        QCOMPARE(grabber->sharedSegments(), size_t(4));
        {
            QList<GrabResult> held;
            for (int i = 0; i < 4; ++i)
                held.append(grabber->grabArea(area, false));
            QCOMPARE(grabber->sharedSegments(), size_t(4));
        }
        // Beyond what the stream holds, idle segments are let go.
        {
            QList<GrabResult> held;
            for (int i = 0; i < 6; ++i)
                held.append(grabber->grabArea(area, false));
            QCOMPARE(grabber->sharedSegments(), size_t(6));
        }
        QCOMPARE(grabber->sharedSegments(), size_t(4));
        // Once the stream is over, the idle segments beyond one go at once, not at the next grab.
        grabber->prepareStream(QRect(), 1, 0);
        QCOMPARE(grabber->sharedSegments(), size_t(1));
    }

    void aSpareBufferIsWrittenAndFoundByTheSecondGrab()
    {
        // Two grabs held at once (a scrolling capture's frame and the one taken ahead) find a segment
        // each, the spare one written by the server strip by strip beforehand.
        auto grabber = XcbScreenGrabber::create();
        QVERIFY(grabber && grabber->usesSharedMemory());
        const QRect area = onScreen(*m_window);
        grabber->prepareStream(QRect(), 3, 0);
        (void)grabber->grabArea(area, false);
        // Besides the page the grabber proved the server's reach with.
        QCOMPARE(grabber->sharedSegments(), size_t(1 + 1));
        grabber->prepareSpareBuffer(area);
        QCOMPARE(grabber->sharedSegments(), size_t(1 + 2));
        // Asked again, the spare is there already.
        grabber->prepareSpareBuffer(area);
        QCOMPARE(grabber->sharedSegments(), size_t(1 + 2));
        {
            const GrabResult first = grabber->grabArea(area, false);
            const GrabResult second = grabber->grabArea(area, false);
            QVERIFY(first.ok() && second.ok());
            QCOMPARE(grabber->sharedSegments(), size_t(1 + 2));
            QVERIFY(samePixels(second.image, m_window->picture()));
        }
        // A spare asked for while only one segment is kept is not kept.
        grabber->prepareStream(QRect(), 1, 0);
        grabber->prepareSpareBuffer(area);
        QCOMPARE(grabber->sharedSegments(), size_t(1));
    }

    void edges()
    {
        const QRect root = m_shm->rootGeometry();
        // Reaching beyond the screen: the missing part is black, the size is what was asked for.
        const QRect over(root.right() - 9, 0, 20, 10);
        const GrabResult r = m_shm->grabArea(over, false);
        QVERIFY(r.ok());
        QCOMPARE(r.image.size(), QSize(20, 10));
        QCOMPARE(r.image.pixel(15, 5), qRgb(0, 0, 0));
        QVERIFY(
            samePixels(r.image.copy(0, 0, 10, 10), m_shm->grabArea(QRect(root.right() - 9, 0, 10, 10), false).image));
        QCOMPARE(m_shm->grabArea(QRect(root.width() + 10, 0, 5, 5), false).error, GrabError::OutsideScreen);
        QCOMPARE(m_shm->grabArea(QRect(), false).error, GrabError::OutsideScreen);
    }

    void pointerOnlyWhenAsked()
    {
        QPixmap arrow(12, 12);
        arrow.fill(QColor(255, 0, 255));
        m_window->setCursor(QCursor(arrow, 0, 0));
        const QPoint at = m_window->mapToGlobal(QPoint(40, 30));
        QCursor::setPos(at);
        const QRect area = onScreen(*m_window);
        QTRY_VERIFY(m_shm->cursor().position == at && m_shm->cursor().image.size() == QSize(12, 12));

        const GrabResult with = m_shm->grabArea(area, true);
        const GrabResult without = m_shm->grabArea(area, false);
        QVERIFY(with.ok() && without.ok());
        QVERIFY(samePixels(without.image, m_window->picture()));
        QCOMPARE(with.image.pixel(40, 30), qRgb(255, 0, 255));
        QCOMPARE(with.image.pixel(51, 41), qRgb(255, 0, 255));
        QCOMPARE(with.image.pixel(52, 42), m_window->picture().pixel(52, 42));
        QVERIFY(samePixels(with.image.copy(0, 0, 300, 30), m_window->picture().copy(0, 0, 300, 30)));

        const QList<GrabResult> together = m_plain->grabAreasTogether({ area, QRect(0, 0, 64, 64) }, true);
        QCOMPARE(together.size(), 2);
        QVERIFY(samePixels(together[0].image, with.image));
        QVERIFY(samePixels(together[1].image, m_plain->grabArea(QRect(0, 0, 64, 64), true).image));
        m_window->unsetCursor();
        QCursor::setPos(5, 500);
    }

    void windowWithoutCompositor()
    {
        // Without a compositor a window is what the screen shows over it: a window above hides part.
        PatternWindow cover(PatternWindow::solid(QSize(100, 100), QColor(0, 200, 0)), Qt::WindowStaysOnTopHint);
        QVERIFY(showAndWait(cover, m_window->mapToGlobal(QPoint(250, 150))));
        const GrabResult r = m_shm->grabWindow(quint32(m_window->winId()), false);
        QVERIFY(r.ok());
        QVERIFY(!r.composited);
        const QRect client = onScreen(*m_window);
        QVERIFY(r.area.contains(client));
        const QImage body = r.image.copy(QRect(client.topLeft() - r.area.topLeft(), client.size()));
        QVERIFY(samePixels(body.copy(0, 0, 250, 200), m_window->picture().copy(0, 0, 250, 200)));
        QCOMPARE(body.pixel(280, 180), qRgb(0, 200, 0));
    }

    void windowWithCompositor()
    {
        PatternWindow cover(PatternWindow::solid(QSize(100, 100), QColor(0, 200, 0)), Qt::WindowStaysOnTopHint);
        QVERIFY(showAndWait(cover, m_window->mapToGlobal(QPoint(250, 150))));
        QProcess compositor;
        compositor.start(QStringLiteral("xcompmgr"), {});
        if (!compositor.waitForStarted())
            QSKIP("xcompmgr is not installed");
        // A compositor keeps every window's own pixels, covered or not.
        QString why;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const GrabResult r = m_shm->grabWindow(quint32(m_window->winId()), false);
                if (!r.ok() || !r.composited)
                    return false;
                const QRect client = onScreen(*m_window);
                const QImage body = r.image.copy(QRect(client.topLeft() - r.area.topLeft(), client.size()));
                return samePixels(body, m_window->picture(), &why);
            }(),
            10000);
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(10000));
    }

    void whatCoversAWindow()
    {
        // Two windows kept in front: one over a corner of the pattern, one over the whole of a small
        // window; a third window of the list in front of the pattern does not count as covering it.
        const QRect pattern = onScreen(*m_window);
        PatternWindow corner(PatternWindow::solid(QSize(100, 80), QColor(0, 200, 0)), Qt::WindowStaysOnTopHint);
        QVERIFY(showAndWait(corner, pattern.topLeft() + QPoint(250, 150)));
        PatternWindow small(PatternWindow::solid(QSize(40, 40), Qt::blue));
        QVERIFY(showAndWait(small, QPoint(600, 150)));
        PatternWindow whole(PatternWindow::solid(QSize(120, 120), Qt::yellow), Qt::WindowStaysOnTopHint);
        QVERIFY(showAndWait(whole, QPoint(580, 130)));
        PatternWindow listed(PatternWindow::solid(QSize(60, 60), Qt::red), Qt::WindowStaysOnTopHint);
        QVERIFY(showAndWait(listed, pattern.topLeft() + QPoint(20, 20)));

        const quint32 patternID = quint32(m_window->winId()), smallID = quint32(small.winId()),
                      listedID = quint32(listed.winId());
        const QHash<quint32, ScreenGrabber::ShownFrame> shown
            = m_shm->shownFrames({ patternID, smallID, listedID, 0x7ffffff0u });
        QCOMPARE(shown.size(), 3);
        const ScreenGrabber::ShownFrame &patternShown = shown.value(patternID);
        QVERIFY(patternShown.frame.contains(pattern));
        QVERIFY(!patternShown.uncovered.contains(onScreen(corner).center()));
        QVERIFY(patternShown.uncovered.contains(onScreen(listed).center()));
        QVERIFY(patternShown.uncovered.contains(pattern.topLeft() + QPoint(100, 100)));
        QVERIFY(shown.value(smallID).uncovered.isEmpty());
        QCOMPARE(shown.value(listedID).uncovered, QRegion(shown.value(listedID).frame));

        // A compositor may draw the window in front see-through: nothing counts as covering then.
        QProcess compositor;
        compositor.start(QStringLiteral("xcompmgr"), {});
        if (!compositor.waitForStarted())
            QSKIP("xcompmgr is not installed");
        auto x = XcbConnection::open();
        QVERIFY(x);
        QTRY_VERIFY_WITH_TIMEOUT(x->compositorRunning(), 10000);
        const ScreenGrabber::ShownFrame composited = m_shm->shownFrames({ smallID }).value(smallID);
        QCOMPARE(composited.uncovered, QRegion(composited.frame));
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(10000));
    }

    void windowsThatAreNotThere()
    {
        QCOMPARE(m_shm->grabWindow(0x7ffffff0u, false).error, GrabError::WindowGone);
        PatternWindow hidden(PatternWindow::solid(QSize(50, 50), Qt::red));
        hidden.create();
        const GrabResult r = m_shm->grabWindow(quint32(hidden.winId()), false);
        QVERIFY(r.error == GrabError::WindowNotViewable);
    }

    void oneConnectionServesTheGrabberAndTheWindowList()
    {
        std::shared_ptr<XcbConnection> shared = DisplayConnection::open();
        QVERIFY(shared);
        auto grabber = XcbScreenGrabber::create(shared);
        auto windows = EwmhWindowList::create(shared);
        QVERIFY(grabber && windows);
        // Ours, the grabber's, its shared-memory segments' and the window list's: no connection of their own.
        QCOMPARE(shared.use_count(), 4);
        QVERIFY(grabber->usesSharedMemory());
        // The shared connection sees what a grabber of its own sees.
        QVERIFY(showAndWait(*m_window, QPoint(100, 150)));
        const GrabResult r = grabber->grabArea(onScreen(*m_window), false);
        QVERIFY(r.ok());
        QVERIFY(samePixels(r.image, m_window->picture()));
        (void)windows->windows(); // reads interleave with grabs on the one connection
        QVERIFY(grabber->grabArea(onScreen(*m_window), false).ok());
        QVERIFY(!shared->hasError());

        QVERIFY(!XcbScreenGrabber::create(std::shared_ptr<XcbConnection>()));
        QVERIFY(!EwmhWindowList::create(std::shared_ptr<XcbConnection>()));
    }

    void desktopBackground()
    {
        QCOMPARE(m_shm->grabDesktopBackground(QRect(0, 0, 10, 10)).error, GrabError::NoBackground);
        // Publish a background the way desktops do: a root pixmap named by _XROOTPMAP_ID.
        auto x = XcbConnection::open();
        QVERIFY(x);
        xcb_connection_t *c = x->get();
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, x->screen()->root_depth, pixmap, x->root(), 200, 100);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const uint32_t colour = 0x336699;
        xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all { 0, 0, 200, 100 };
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
        const xcb_atom_t property = x->atom("_XROOTPMAP_ID");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x->root(), property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

        const GrabResult r = m_shm->grabDesktopBackground(QRect(190, 0, 20, 10));
        QVERIFY(r.ok());
        QCOMPARE(r.image.size(), QSize(20, 10));
        QCOMPARE(r.image.pixel(5, 5), qRgb(0x33, 0x66, 0x99));
        QCOMPARE(r.image.pixel(15, 5), qRgb(0, 0, 0)); // beyond the pixmap
        xcb_delete_property(c, x->root(), property);
        xcb_free_pixmap(c, pixmap);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    void serverGoesAway()
    {
        // A server of our own that we can end in the middle of things.
        QProcess server;
        server.start(QStringLiteral("Xvfb"), { "-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp" });
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 20000);
        const QByteArray display = ':' + server.readLine().trimmed();
        auto grabber = XcbScreenGrabber::create(XcbScreenGrabber::Transport::Automatic, display);
        QVERIFY(grabber);
        GrabResult kept = grabber->grabArea(QRect(0, 0, 320, 240), true);
        QVERIFY(kept.ok());
        server.kill();
        QVERIFY(server.waitForFinished(10000));
        // Every call answers at once; the picture taken before stays readable.
        QCOMPARE(grabber->grabArea(QRect(0, 0, 320, 240), false).error, GrabError::ServerGone);
        QCOMPARE(grabber->grabWindow(1, false).error, GrabError::ServerGone);
        QCOMPARE(grabber->grabAreasTogether({ QRect(0, 0, 10, 10) }, false).value(0).error, GrabError::ServerGone);
        QCOMPARE(kept.image.size(), QSize(320, 240));
        QCOMPARE(kept.image.pixel(319, 239) | 0xff000000u, kept.image.pixel(319, 239));
        kept = {};
        grabber.reset();
        QVERIFY(!XcbScreenGrabber::create(XcbScreenGrabber::Transport::Automatic, display));
    }
};

QTEST_MAIN(X11GrabTest)
#include "tst_x11grab.moc"
