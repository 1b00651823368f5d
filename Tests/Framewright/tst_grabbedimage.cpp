#include "Framewright/Capture/GrabbedImage.h"

#include <QTest>

#include <vector>

namespace {

// A grab that wraps memory of the grabber's, as a shared-memory grab does: `released` turns true
// when the last image over that memory goes.
struct WrappedGrab
{
    std::vector<uchar> memory;
    bool released = false;

    GrabResult grab(const QSize &size, bool shared)
    {
        memory.assign(size_t(size.width()) * size_t(size.height()) * 4, 0x7f);
        GrabResult result;
        result.image = QImage(
            memory.data(), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
            [](void *flag) { *static_cast<bool *>(flag) = true; }, &released);
        result.sharedBuffer = shared;
        return result;
    }
};

} // namespace

class GrabbedImageTest : public QObject
{
    Q_OBJECT

private slots:
    void aKeptCaptureLetsTheGrabbersMemoryGo_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("keepsTheMemory");
        QTest::newRow("shared memory, same size") << QSize(64, 48) << true << false;
        QTest::newRow("shared memory, resampled") << QSize(32, 24) << true << false;
        // An image of the grab's own is not copied again.
        QTest::newRow("own memory, same size") << QSize(64, 48) << false << true;
    }

    void aKeptCaptureLetsTheGrabbersMemoryGo()
    {
        QFETCH(QSize, asked);
        QFETCH(bool, shared);
        QFETCH(bool, keepsTheMemory);
        WrappedGrab source;
        QImage kept;
        {
            const GrabResult grab = source.grab(QSize(64, 48), shared);
            kept = GrabbedImage::owned(grab, asked);
        }
        QCOMPARE(kept.size(), asked);
        QCOMPARE(kept.pixel(0, 0), qRgb(0x7f, 0x7f, 0x7f));
        QCOMPARE(!source.released, keepsTheMemory);
        kept = QImage();
        QVERIFY(source.released);
    }
};

QTEST_GUILESS_MAIN(GrabbedImageTest)
#include "tst_grabbedimage.moc"
