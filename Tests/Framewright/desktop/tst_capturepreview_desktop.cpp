#include "QuickAccessHelpers.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Media/MoviePlayerView.h"
#include "Framewright/Media/Thumbnails.h"
#include "Framewright/QuickAccess/CapturePreview.h"
#include "Framewright/QuickAccess/CapturePreviewView.h"
#include "FramewrightCore/Gif/GIFEncoder.h"
#include "Platform/Media/MediaReader.h"

#include <QGuiApplication>
#include <QMovie>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace QuickAccessDesktop;

class CapturePreviewDesktopTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Thumbnails> m_thumbnails;
    std::unique_ptr<CapturePreview> m_preview;
    const QRectF m_card { 40, 600, 210, 150 };

    CapturePreview::Content content(const QString &name, LibraryMediaKind kind) const
    {
        return { QUuid::createUuid(), m_dir.filePath(name), kind, QSizeF(), QImage() };
    }
    void showBesideCard(const CapturePreview::Content &c)
    {
        m_preview->show(c, CapturePreview::Placement::beside(m_card, QuickAccessEdge::left));
    }
    QStringList at(const QPoint &p) const { return { QString::number(p.x()), QString::number(p.y()) }; }
    bool clickAt(const QPoint &p)
    {
        return xdotool(QStringList { "mousemove" } + at(p) + QStringList { "click", "1" });
    }
    QPoint pictureCentre() const
    {
        return m_preview->panel()->mapToGlobal(m_preview->view()->mediaRect().center().toPoint());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage shot(1200, 800, QImage::Format_RGB32);
        shot.fill(QColor(220, 90, 40));
        QVERIFY(shot.save(m_dir.filePath("shot.png")));

        // A GIF whose frames differ, so that playing shows.
        auto encoder = GIFEncoder::create(m_dir.filePath("clip.gif"), 200, 120, GIFEncoderOptions(false, 0.8));
        QVERIFY(encoder);
        for (const QColor colour : { Qt::red, Qt::green, Qt::blue, Qt::yellow }) {
            QImage frame(200, 120, QImage::Format_RGBA8888);
            frame.fill(colour);
            QVERIFY(!encoder->add(std::span<const quint8>(frame.constBits(), size_t(frame.sizeInBytes())), 0.1));
        }
        QVERIFY(!encoder->finish());

        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (!ffmpeg.isEmpty()) {
            QProcess make;
            make.start(ffmpeg,
                { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2", "-c:v",
                    "libx264", "-pix_fmt", "yuv420p", m_dir.filePath("clip.mp4") });
            QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
            // A longer one, whose picture keeps changing while it plays.
            make.start(ffmpeg,
                { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-c:v",
                    "libx264", "-pix_fmt", "yuv420p", m_dir.filePath("long.mp4") });
            QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        }

        m_thumbnails = std::make_unique<Thumbnails>(std::make_shared<MediaReader>());
        m_preview = std::make_unique<CapturePreview>(m_thumbnails.get());
        QVERIFY(xdotool({ "set_desktop", "0" }));
    }
    void cleanup()
    {
        m_preview->close();
        QTRY_VERIFY(!m_preview->panel() || !m_preview->panel()->isVisible());
    }
    void cleanupTestCase()
    {
        m_preview.reset();
        m_thumbnails.reset();
    }

    // A PNG opens beside the card, measured from its file; a click on the picture keeps it, a click in
    // its margin closes it.
    void pngBesideACard()
    {
        showBesideCard(content("shot.png", LibraryMediaKind::image));
        HUDPanel *panel = m_preview->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTRY_VERIFY(!m_preview->content()->size.isEmpty());
        QTRY_VERIFY(!m_preview->view()->image().isNull());
        QCOMPARE(panel->geometry().left() + CapturePreview::margin, int(m_card.right() + 12));
        QVERIFY(qAbs(panel->geometry().center().y() - m_card.center().y()) <= 1);

        PressCounter presses(panel);
        QVERIFY(clickAt(pictureCentre()));
        QTRY_VERIFY(presses.count() > 0);
        QVERIFY(m_preview->isShowing());

        QVERIFY(clickAt(panel->geometry().topLeft() + QPoint(10, panel->height() / 2)));
        QTRY_VERIFY(!m_preview->isShowing());
    }

    void gifPlays()
    {
        showBesideCard(content("clip.gif", LibraryMediaKind::gif));
        QVERIFY(QTest::qWaitForWindowExposed(m_preview->panel()));
        QTRY_VERIFY(m_preview->view()->movie());
        QMovie *movie = m_preview->view()->movie();
        QSignalSpy frames(movie, &QMovie::frameChanged);
        QTRY_VERIFY(frames.size() >= 3);
        QTRY_COMPARE(m_preview->content()->size, QSizeF(200, 120));
    }

    void movieShowsItsFirstFrame()
    {
        if (!QFile::exists(m_dir.filePath("clip.mp4")))
            QSKIP("the ffmpeg program is not installed");
        showBesideCard(content("clip.mp4", LibraryMediaKind::movie));
        QVERIFY(QTest::qWaitForWindowExposed(m_preview->panel()));
        QTRY_VERIFY(!m_preview->view()->image().isNull());
        QTRY_VERIFY(!m_preview->content()->size.isEmpty());
    }

    // A movie plays in the preview: what the screen shows of its picture keeps changing, and closing
    // the preview stops it.
    void moviePlays()
    {
        if (!QFile::exists(m_dir.filePath("long.mp4")))
            QSKIP("the ffmpeg program is not installed");
        showBesideCard(content("long.mp4", LibraryMediaKind::movie));
        QVERIFY(QTest::qWaitForWindowExposed(m_preview->panel()));
        QTRY_VERIFY(!m_preview->content()->size.isEmpty());
        QPointer<MoviePlayerView> player = m_preview->view()->player();
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() > 0, 15000);
        const QRect media
            = QRect(m_preview->panel()->mapToGlobal(QPoint()), m_preview->panel()->size())
                  .intersected(QRect(m_preview->panel()->mapToGlobal(m_preview->view()->mediaRect().toRect().topLeft()),
                      m_preview->view()->mediaRect().toRect().size()))
                  .adjusted(4, 4, -4, -40); // clear of the player's control bar
        const auto shown = [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, media.x(), media.y(), media.width(), media.height())
                .toImage();
        };
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT(!(first = shown()).isNull(), 5000);
        QVERIFY(QTest::qWaitFor([&] { return shown() != first; }, 10000));
        const QImage second = shown();
        QVERIFY(QTest::qWaitFor([&] { return shown() != second; }, 10000));
        QVERIFY(player->isPlaying());
        m_preview->close();
        QTRY_VERIFY(!player);
    }

    void closesOnAClickInAnotherClient()
    {
        std::unique_ptr<QProcess> other = startOtherClient(QRect(1300, 100, 300, 300));
        QVERIFY(other);
        showBesideCard(content("shot.png", LibraryMediaKind::image));
        QVERIFY(QTest::qWaitForWindowExposed(m_preview->panel()));
        QVERIFY(clickAt(QPoint(1450, 250)));
        QTRY_VERIFY(!m_preview->isShowing());
        stopOtherClient(other);
    }

    void closesOnADesktopSwitch()
    {
        showBesideCard(content("shot.png", LibraryMediaKind::image));
        QVERIFY(QTest::qWaitForWindowExposed(m_preview->panel()));
        QVERIFY(xdotool({ "set_desktop", "1" }));
        QTRY_VERIFY(!m_preview->isShowing());
        QVERIFY(xdotool({ "set_desktop", "0" }));
    }

    void overAWindow()
    {
        QWidget window;
        window.setWindowTitle("fw-library-stand-in");
        window.setGeometry(300, 150, 900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        m_preview->show(content("shot.png", LibraryMediaKind::image), CapturePreview::Placement::over(&window));
        QVERIFY(QTest::qWaitForWindowExposed(m_preview->panel()));
        QTRY_VERIFY(!m_preview->content()->size.isEmpty());
        QTRY_VERIFY(qAbs(m_preview->panel()->geometry().center().x() - window.frameGeometry().center().x()) <= 1);
        PressCounter presses(m_preview->panel());
        QVERIFY(clickAt(pictureCentre()));
        QTRY_VERIFY(presses.count() > 0);
        QVERIFY(m_preview->isShowing());
        window.close();
        QTRY_VERIFY(!m_preview->isShowing());
    }
};

int main(int argc, char **argv)
{
    if (const int other = QuickAccessDesktop::runOtherClient(argc, argv); other >= 0)
        return other;
    QApplication app(argc, argv);
    CapturePreviewDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturepreview_desktop.moc"
