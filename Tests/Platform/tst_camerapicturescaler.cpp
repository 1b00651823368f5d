#include "Platform/Capture/CameraPictureScaler.h"

#include <QTest>

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct FrameFree
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// A 4:2:0 camera frame of one colour, given in Y, U and V.
Frame solid(int y, int u, int v)
{
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 48;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int row = 0; row < frame->height; ++row) {
        std::memset(frame->data[0] + row * frame->linesize[0], y, std::size_t(frame->width));
        if (row < frame->height / 2) {
            std::memset(frame->data[1] + row * frame->linesize[1], u, std::size_t(frame->width / 2));
            std::memset(frame->data[2] + row * frame->linesize[2], v, std::size_t(frame->width / 2));
        }
    }
    return frame;
}

} // namespace

// The camera's pictures are made in memory reused from frame to frame: a picture somebody still
// holds (the bubble shows it, a finishing step works on it) must never be written over.
class CameraPictureScalerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aHeldPictureIsNeverWrittenOver()
    {
        CameraPictureScaler scaler;
        const QSize size(32, 32);
        const Frame red = solid(81, 90, 240);
        const Frame blue = solid(41, 240, 110);
        QVERIFY(red && blue);
        QImage held = scaler.picture(red.get(), size, false);
        QVERIFY(!held.isNull());
        const QColor before = held.pixelColor(16, 16);
        QVERIFY(before.red() > 200 && before.blue() < 60);
        for (int i = 0; i < 10; ++i) {
            const QImage next = scaler.picture(blue.get(), size, false);
            QVERIFY(next.constBits() != held.constBits());
            QVERIFY(next.pixelColor(16, 16).blue() > 200);
        }
        QCOMPARE(held.pixelColor(16, 16), before);
        // A picture changed in place by its holder (shaped, made premultiplied) is still its own.
        held.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        held.setPixelColor(0, 0, Qt::transparent);
        const QImage after = scaler.picture(red.get(), size, false);
        QCOMPARE(after.format(), QImage::Format_RGB32);
        QCOMPARE(after.pixelColor(0, 0), before);
        // A picture outlives its scaler.
        held = scaler.picture(blue.get(), QSize(20, 20), true);
    }
};

QTEST_MAIN(CameraPictureScalerTest)
#include "tst_camerapicturescaler.moc"
