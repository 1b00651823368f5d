#include "Platform/Media/MovieFrameReader.h"
#include "Platform/Media/SwscaleTarget.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

struct FrameFree
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;
struct ScalerFree
{
    void operator()(SwsContext *scaler) const { sws_freeContext(scaler); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

constexpr uchar kGuard = 0xA5;
constexpr qsizetype kGuardBytes = 256;

// A picture in `format` whose every byte differs from its neighbours, so a row copied short or
// shifted shows.
Frame pattern(QSize size, AVPixelFormat format)
{
    Frame frame(av_frame_alloc());
    frame->format = format;
    frame->width = size.width();
    frame->height = size.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    const AVPixFmtDescriptor *description = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const bool chroma = (plane == 1 || plane == 2) && !(description->flags & AV_PIX_FMT_FLAG_RGB);
        const int rows = chroma ? AV_CEIL_RSHIFT(size.height(), description->log2_chroma_h) : size.height();
        for (int row = 0; row < rows; ++row) {
            uchar *line = frame->data[plane] + qsizetype(row) * frame->linesize[plane];
            for (int x = 0; x < frame->linesize[plane]; ++x)
                line[x] = uchar(16 + (x * 7 + row * 13 + plane * 29) % 220);
        }
    }
    return frame;
}

// Caller's memory as an image holds it: rows of exactly the picture's width, then guard bytes.
struct GuardedRows
{
    explicit GuardedRows(QSize size)
        : size(size), bytes(size_t(qsizetype(size.width()) * 4 * size.height() + kGuardBytes))
    {
        std::memset(bytes.data(), 0, bytes.size() - size_t(kGuardBytes));
        std::memset(bytes.data() + bytes.size() - size_t(kGuardBytes), kGuard, size_t(kGuardBytes));
    }
    uchar *data() { return bytes.data(); }
    qsizetype stride() const { return qsizetype(size.width()) * 4; }
    bool guardIntact() const
    {
        for (size_t i = bytes.size() - size_t(kGuardBytes); i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
    QSize size;
    std::vector<uchar> bytes;
};

// What the scaler makes with room to spare on every side: the bytes the caller should get.
std::vector<uchar> reference(SwsContext *scaler, const AVFrame *source, QSize size, AVPixelFormat format)
{
    Frame wide(av_frame_alloc());
    wide->format = format;
    wide->width = size.width() + 128;
    wide->height = size.height() + 2;
    if (av_frame_get_buffer(wide.get(), 64) < 0)
        return {};
    if (sws_scale(scaler, source->data, source->linesize, 0, source->height, wide->data, wide->linesize)
        != size.height())
        return {};
    std::vector<uchar> rows(size_t(size.width()) * 4 * size_t(size.height()));
    for (int row = 0; row < size.height(); ++row)
        std::memcpy(rows.data() + size_t(row) * size_t(size.width()) * 4,
            wide->data[0] + qsizetype(row) * wide->linesize[0], size_t(size.width()) * 4);
    return rows;
}

bool samePicture(const GuardedRows &rows, const std::vector<uchar> &expected, AVPixelFormat format)
{
    // The fourth byte of RGB0 is whatever the converter leaves.
    const bool padded = format == AV_PIX_FMT_RGB0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (padded && i % 4 == 3)
            continue;
        if (rows.bytes[i] != expected[i])
            return false;
    }
    return true;
}

} // namespace

// Converters of decoded pictures write only the picture into memory that is not FFmpeg's own: the
// vector code of libswscale writes whole blocks past the end of rows of other widths, which
// overwrote the heap after a recording's first frame.
class SwscaleTargetTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ffmpeg;

    static void pictureShapes()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("sourceFormat");
        QTest::addColumn<int>("targetFormat");
        const QList<QSize> sizes { { 300, 200 }, { 600, 360 }, { 601, 361 }, { 298, 198 }, { 17, 9 }, { 1, 1 } };
        const QList<AVPixelFormat> sources { AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
            AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB24 };
        for (const QSize size : sizes) {
            for (const AVPixelFormat format : sources) {
                for (const AVPixelFormat target : { AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB0 }) {
                    const QString name = QStringLiteral("%1x%2 %3 to %4")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(QString::fromLatin1(av_get_pix_fmt_name(format)),
                                                 QString::fromLatin1(av_get_pix_fmt_name(target)));
                    QTest::newRow(qPrintable(name)) << size << size << int(format) << int(target);
                    if (size.width() > 2)
                        QTest::newRow(qPrintable(name + " scaled"))
                            << size << QSize(size.width() / 2 + 1, size.height() / 2 + 1) << int(format) << int(target);
                }
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    }

    void onlyThePictureReachesTheCallersRows_data() { pictureShapes(); }
    void onlyThePictureReachesTheCallersRows()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(int, sourceFormat);
        QFETCH(int, targetFormat);
        const Frame picture = pattern(source, AVPixelFormat(sourceFormat));
        QVERIFY(picture);
        const Scaler scaler(sws_getContext(source.width(), source.height(), AVPixelFormat(sourceFormat), target.width(),
            target.height(), AVPixelFormat(targetFormat), SWS_BILINEAR, nullptr, nullptr, nullptr));
        QVERIFY(scaler);
        const std::vector<uchar> expected = reference(scaler.get(), picture.get(), target, AVPixelFormat(targetFormat));
        QVERIFY(!expected.empty());

        // Twice each way: the target's buffer is kept for the next picture of the same size.
        SwscaleTarget swscaleTarget;
        for (int round = 0; round < 2; ++round) {
            GuardedRows byFrame(target);
            QVERIFY(swscaleTarget.scale(
                scaler.get(), picture.get(), target, targetFormat, byFrame.data(), byFrame.stride()));
            QVERIFY2(byFrame.guardIntact(), "written past the last row");
            QVERIFY(samePicture(byFrame, expected, AVPixelFormat(targetFormat)));

            GuardedRows byPlanes(target);
            QVERIFY(swscaleTarget.scale(scaler.get(), picture->data, picture->linesize, source.height(), target,
                targetFormat, byPlanes.data(), byPlanes.stride()));
            QVERIFY2(byPlanes.guardIntact(), "written past the last row");
            QVERIFY(samePicture(byPlanes, expected, AVPixelFormat(targetFormat)));
        }
    }

    void imagesOfTheOutputSizeAreFilled()
    {
        const QSize size(300, 200);
        const Frame picture = pattern(size, AV_PIX_FMT_YUV420P);
        const Scaler scaler(sws_getContext(size.width(), size.height(), AV_PIX_FMT_YUV420P, size.width(), size.height(),
            AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        QVERIFY(picture && scaler);
        const std::vector<uchar> expected = reference(scaler.get(), picture.get(), size, AV_PIX_FMT_BGRA);
        SwscaleTarget swscaleTarget;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        QVERIFY(swscaleTarget.scale(scaler.get(), picture.get(), AV_PIX_FMT_BGRA, image));
        for (int row = 0; row < size.height(); ++row)
            QCOMPARE(std::memcmp(image.constScanLine(row), expected.data() + size_t(row) * size_t(size.width()) * 4,
                         size_t(size.width()) * 4),
                0);
        // Nothing is written into an image of another depth, or without a scaler.
        QImage narrow(size, QImage::Format_Grayscale8);
        QVERIFY(!swscaleTarget.scale(scaler.get(), picture.get(), AV_PIX_FMT_BGRA, narrow));
        QVERIFY(!swscaleTarget.scale(nullptr, picture.get(), AV_PIX_FMT_BGRA, image));
    }

    // A movie's frames are scaled into the GIF maker's buffers, which hold exactly the picture.
    void movieFramesStayInTheCallersBuffer_data()
    {
        QTest::addColumn<QSize>("movie");
        QTest::addColumn<QString>("pixelFormat");
        QTest::addColumn<QSize>("target");
        for (const QString &format : { QStringLiteral("yuv420p"), QStringLiteral("yuv422p"), QStringLiteral("yuv444p"),
                 QStringLiteral("bgr0") }) {
            for (const QSize movie : { QSize(300, 200), QSize(601, 361) }) {
                for (const QSize target : { movie, QSize(150, 100), QSize(17, 9) }) {
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3 at %4x%5")
                                                 .arg(format)
                                                 .arg(movie.width())
                                                 .arg(movie.height())
                                                 .arg(target.width())
                                                 .arg(target.height())))
                        << movie << format << target;
                }
            }
        }
    }
    void movieFramesStayInTheCallersBuffer()
    {
        QFETCH(QSize, movie);
        QFETCH(QString, pixelFormat);
        QFETCH(QSize, target);
        if (m_ffmpeg.isEmpty())
            QSKIP("the ffmpeg program is needed to make the test files");
        const QString path
            = m_dir.filePath(QStringLiteral("%1-%2x%3.mkv").arg(pixelFormat).arg(movie.width()).arg(movie.height()));
        if (!QFile::exists(path)) {
            QProcess ffmpeg;
            ffmpeg.start(m_ffmpeg,
                { "-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("testsrc2=size=%1x%2:rate=10:duration=0.3").arg(movie.width()).arg(movie.height()),
                    "-c:v", "ffv1", "-pix_fmt", pixelFormat, path });
            QVERIFY(ffmpeg.waitForFinished(60000));
            QCOMPARE(ffmpeg.exitCode(), 0);
        }
        QString error;
        const std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(path, &error);
        QVERIFY2(reader, qPrintable(error));
        int frames = 0;
        for (;;) {
            GuardedRows rows(target);
            const MovieFrameReader::Step step = reader->next(
                target, std::span<quint8>(rows.data(), size_t(rows.stride() * target.height())), nullptr);
            if (step == MovieFrameReader::Step::end)
                break;
            QVERIFY(step != MovieFrameReader::Step::failed);
            QVERIFY2(rows.guardIntact(), "written past the caller's buffer");
            ++frames;
        }
        QVERIFY(frames > 0);
    }
};

QTEST_MAIN(SwscaleTargetTest)
#include "tst_swscaletarget.moc"
