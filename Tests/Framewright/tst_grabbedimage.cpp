#include "Framewright/Capture/GrabbedImage.h"

#include <QTest>

#include <vector>

class GrabbedImageTest : public QObject
{
    Q_OBJECT

private slots:
    void aKeptCaptureLetsTheGrabbersMemoryGo_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::newRow("same size") << QSize(64, 48);
        QTest::newRow("resampled") << QSize(32, 24);
    }

    void aKeptCaptureLetsTheGrabbersMemoryGo()
    {
        QFETCH(QSize, asked);
        // A grab that wraps memory of the grabber's, as a shared-memory grab does: `released` turns
        // true when the last image over that memory goes.
        std::vector<uchar> memory(64 * 48 * 4, 0x7f);
        bool released = false;
        QImage kept;
        {
            const QImage grab(
                memory.data(), 64, 48, 64 * 4, QImage::Format_RGB32,
                [](void *flag) { *static_cast<bool *>(flag) = true; }, &released);
            kept = GrabbedImage::owned(grab, asked);
        }
        QVERIFY(released);
        QCOMPARE(kept.size(), asked);
        QCOMPARE(kept.pixel(0, 0), qRgb(0x7f, 0x7f, 0x7f));
    }

    void aFailedGrabStaysEmpty() { QVERIFY(GrabbedImage::owned(QImage(), QSize(10, 10)).isNull()); }
};

QTEST_GUILESS_MAIN(GrabbedImageTest)
#include "tst_grabbedimage.moc"
