#include "FramewrightCore/Imaging/ImageEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Flat panels, a noisy band and (when the format has alpha) a ramp of alpha from 0 to 255: the kinds of
// rows every PNG filter and strip boundary has to survive.
QImage picture(int width, int height, QImage::Format format, quint32 seed = 1)
{
    QImage argb(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = width > 1 ? x * 255 / (width - 1) : 255;
            if (y % 40 < 12)
                line[x] = qRgba(30, 120, 200, alpha);
            else if (y % 40 < 20)
                line[x] = qRgba(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)), alpha);
            else
                line[x] = qRgba((x * 7) & 255, (y * 3) & 255, (x + y) & 255, alpha);
        }
    }
    return argb.convertToFormat(format);
}

QImage decode(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    return reader.read();
}

// What a lossless file of `image` decodes to, in the format the comparison uses.
QImage expectedPixels(const QImage &image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// The program's standard output, or none when it fails.
std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct HeifDecoded
{
    QSize size;
    bool alpha = false;
    QImage pixels; // RGBA8888
};

HeifDecoded decodeHeif(const QByteArray &bytes)
{
    HeifDecoded result;
    heif_context *context = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    if (heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()), nullptr).code
            == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        result.size = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        result.alpha = heif_image_handle_has_alpha_channel(handle);
        if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
            == heif_error_Ok) {
            int stride = 0;
            const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            result.pixels
                = QImage(plane, result.size.width(), result.size.height(), stride, QImage::Format_RGBA8888).copy();
        }
    }
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    return result;
}

} // namespace

class ImageEncoderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pngDecodesToTheSamePixels_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("opaque RGB32") << picture(97, 61, QImage::Format_RGB32);
        QTest::newRow("straight alpha") << picture(97, 61, QImage::Format_ARGB32);
        QTest::newRow("premultiplied alpha") << picture(97, 61, QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGBA8888") << picture(33, 20, QImage::Format_RGBA8888);
        QTest::newRow("RGBA8888 premultiplied") << picture(33, 20, QImage::Format_RGBA8888_Premultiplied);
        QTest::newRow("RGBX8888") << picture(33, 20, QImage::Format_RGBX8888);
        QTest::newRow("RGB888") << picture(33, 20, QImage::Format_RGB888);
        QTest::newRow("gray") << picture(33, 20, QImage::Format_Grayscale8);
        QTest::newRow("RGB16, converted") << picture(33, 20, QImage::Format_RGB16);
        QTest::newRow("one pixel") << picture(1, 1, QImage::Format_RGB32);
        QTest::newRow("one column") << picture(1, 300, QImage::Format_ARGB32);
        // Several hundred kilobytes of rows: many strips, each continuing the stream of the last.
        QTest::newRow("many strips, alpha") << picture(700, 1500, QImage::Format_ARGB32, 2);
        QTest::newRow("many strips, opaque") << picture(1913, 1100, QImage::Format_RGB32, 3);
    }

    void pngDecodesToTheSamePixels()
    {
        QFETCH(QImage, image);
        const auto bytes = ImageEncoder::data(image, ImageFormat::png, 0.9);
        QVERIFY(bytes);
        QVERIFY(bytes->startsWith("\x89PNG\r\n\x1a\n"));
        const QImage decoded = decode(*bytes, "png");
        QCOMPARE(decoded.size(), image.size());
        QCOMPARE(decoded.hasAlphaChannel(), image.hasAlphaChannel());
        // Premultiplied pictures are written with straight alpha and come back to the same
        // premultiplied pixels; every other format comes back exactly.
        QCOMPARE(decoded.convertToFormat(image.format()), image);
    }

    // The helpers of a large encode run at a lowered priority; the asking thread, which could not
    // raise its own again, keeps the one it had.
    void pngLeavesTheAskingThreadsPriority()
    {
        errno = 0;
        const int before = getpriority(PRIO_PROCESS, 0);
        QCOMPARE(errno, 0);
        QVERIFY(ImageEncoder::data(picture(1913, 1100, QImage::Format_RGB32, 3), ImageFormat::png, 1));
        QCOMPARE(getpriority(PRIO_PROCESS, 0), before);
    }

    // Encodes asked for at once from several threads share the writer's helpers; each file comes out
    // byte for byte as when encoded alone.
    void pngEncodesAtOnceGiveTheSameBytes()
    {
        const QList<QImage> images { picture(1913, 1100, QImage::Format_RGB32, 3),
            picture(700, 1500, QImage::Format_ARGB32, 2), picture(1200, 900, QImage::Format_RGB32, 4) };
        QList<QByteArray> alone;
        for (const QImage &image : images)
            alone.append(ImageEncoder::data(image, ImageFormat::png, 1).value_or(QByteArray()));
        constexpr int rounds = 4;
        QList<QByteArray> together(images.size() * rounds);
        {
            std::vector<std::jthread> askers;
            for (qsizetype i = 0; i < together.size(); ++i)
                askers.emplace_back([&, i] {
                    together[i]
                        = ImageEncoder::data(images.at(i % images.size()), ImageFormat::png, 1).value_or(QByteArray());
                });
        }
        for (qsizetype i = 0; i < together.size(); ++i) {
            QVERIFY(!together.at(i).isEmpty());
            QCOMPARE(together.at(i), alone.at(i % images.size()));
        }
    }

    void pngIgnoresTheQuality()
    {
        const QImage image = picture(300, 200, QImage::Format_ARGB32_Premultiplied);
        const auto low = ImageEncoder::data(image, ImageFormat::png, 0.1);
        QVERIFY(low);
        QCOMPARE(ImageEncoder::data(image, ImageFormat::png, 0.9), low);
        QCOMPARE(ImageEncoder::data(image, ImageFormat::png, std::numeric_limits<double>::quiet_NaN()), low);
    }

    void pngCarriesTheColourSpace_data()
    {
        QTest::addColumn<int>("space");
        QTest::newRow("sRGB") << int(QColorSpace::SRgb);
        QTest::newRow("Display P3") << int(QColorSpace::DisplayP3);
    }

    void pngCarriesTheColourSpace()
    {
        QFETCH(int, space);
        QImage image = picture(20, 10, QImage::Format_RGB32);
        image.setColorSpace(QColorSpace(QColorSpace::NamedColorSpace(space)));
        const QImage decoded = decode(*ImageEncoder::data(image, ImageFormat::png, 1), "png");
        QCOMPARE(decoded.colorSpace(), image.colorSpace());
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), image);
    }

    void jpegFlattensAlphaOntoWhite()
    {
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        const auto bytes = ImageEncoder::data(image, ImageFormat::jpeg, 0.9);
        QVERIFY(bytes);
        const QImage decoded = decode(*bytes, "jpeg");
        QCOMPARE(decoded.size(), image.size());
        QVERIFY(!decoded.hasAlphaChannel());
        QVERIFY(largestChannelDifference(decoded.pixel(35, 10), qRgb(255, 255, 255)) <= 3);
        QVERIFY(largestChannelDifference(decoded.pixel(5, 10), qRgb(0, 0, 0)) <= 3);
    }

    void jpegKeepsAnOpaqueImageAsItIs_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("no alpha") << picture(64, 48, QImage::Format_RGB888);
        QTest::newRow("alpha byte skipped") << picture(64, 48, QImage::Format_RGB32);
        QTest::newRow("alpha byte skipped, RGBX") << picture(64, 48, QImage::Format_RGBX8888);
    }

    void jpegKeepsAnOpaqueImageAsItIs()
    {
        QFETCH(QImage, image);
        QByteArray direct;
        QBuffer buffer(&direct);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(80);
        QVERIFY(writer.write(image));
        QCOMPARE(ImageEncoder::data(image, ImageFormat::jpeg, 0.8), direct);
    }

    void lossyQualityChangesTheSize_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("jpeg") << int(ImageFormat::jpeg);
        QTest::newRow("heic") << int(ImageFormat::heic);
    }

    void lossyQualityChangesTheSize()
    {
        QFETCH(int, format);
        const QImage image = picture(128, 96, QImage::Format_RGB32);
        const auto low = ImageEncoder::data(image, ImageFormat(format), 0.1);
        const auto high = ImageEncoder::data(image, ImageFormat(format), 0.95);
        QVERIFY(low && high);
        QVERIFY2(low->size() < high->size(), qPrintable(QStringLiteral("%1 vs %2").arg(low->size()).arg(high->size())));
    }

    void heicReadsBackWithLibheif_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("opaque") << picture(120, 80, QImage::Format_RGB32) << false;
        QTest::newRow("transparency") << picture(120, 80, QImage::Format_ARGB32_Premultiplied) << true;
        QTest::newRow("odd size") << picture(33, 17, QImage::Format_RGB32) << false;
        QTest::newRow("one pixel") << picture(1, 1, QImage::Format_RGB32) << false;
    }

    void heicReadsBackWithLibheif()
    {
        QFETCH(QImage, image);
        QFETCH(bool, alpha);
        const auto bytes = ImageEncoder::data(image, ImageFormat::heic, 0.9);
        QVERIFY(bytes);
        const HeifDecoded decoded = decodeHeif(*bytes);
        QCOMPARE(decoded.size, image.size());
        QCOMPARE(decoded.alpha, alpha);
        QVERIFY(!decoded.pixels.isNull());
        // The flat panel of the first rows survives lossy coding closely.
        const QRgb expected = expectedPixels(image).pixel(image.width() - 1, 0);
        const QRgb got = decoded.pixels.pixel(image.width() - 1, 0);
        QVERIFY2(largestChannelDifference(expected, got) <= 12,
            qPrintable(QStringLiteral("%1 vs %2").arg(expected, 0, 16).arg(got, 0, 16)));
        if (alpha) {
            QVERIFY(qAlpha(decoded.pixels.pixel(0, 0)) <= 12);
            QVERIFY(qAlpha(decoded.pixels.pixel(image.width() - 1, 0)) >= 243);
        }
    }

    void pdfPageSizeAndCreator_data()
    {
        QTest::addColumn<qreal>("pixelsPerPoint");
        QTest::addColumn<QString>("pageSize");
        QTest::newRow("2 pixels per point") << qreal(2) << QStringLiteral("100 x 50 pts");
        QTest::newRow("1 pixel per point") << qreal(1) << QStringLiteral("200 x 100 pts");
        QTest::newRow("0 counts as 0.01") << qreal(0) << QStringLiteral("20000 x 10000 pts");
        QTest::newRow("negative counts as 0.01") << qreal(-3) << QStringLiteral("20000 x 10000 pts");
        QTest::newRow("whole points") << qreal(1.5) << QStringLiteral("133 x 67 pts");
    }

    void pdfPageSizeAndCreator()
    {
        QFETCH(qreal, pixelsPerPoint);
        QFETCH(QString, pageSize);
        const QString pdfinfo = tool("pdfinfo");
        if (pdfinfo.isEmpty())
            QSKIP("pdfinfo is not installed");
        const auto bytes = ImageEncoder::pdfData(picture(200, 100, QImage::Format_RGB32), pixelsPerPoint);
        QVERIFY(bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
        file.close();
        const QString info = run(pdfinfo, { path }).value_or(QString());
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Lumatrope\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY2(
            info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + QRegularExpression::escape(pageSize))),
            qPrintable(info));
    }

    void pdfEmbedsThePictureLosslessly()
    {
        const QString pdftoppm = tool("pdftoppm");
        const QString pdfimages = tool("pdfimages");
        if (pdftoppm.isEmpty() || pdfimages.isEmpty())
            QSKIP("poppler-utils are not installed");
        const QImage image = picture(200, 100, QImage::Format_RGB32);
        const auto bytes = ImageEncoder::pdfData(image, 2);
        QVERIFY(bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
        file.close();

        const QString list = run(pdfimages, { QStringLiteral("-list"), path }).value_or(QString());
        QVERIFY2(!list.contains(QStringLiteral("jpeg")) && !list.contains(QStringLiteral("jpx")), qPrintable(list));
        QVERIFY2(list.contains(QRegularExpression(QStringLiteral("\\s200\\s+100\\s"))), qPrintable(list));

        // The embedded picture, taken out as it is stored, is the very picture given.
        const QString prefix = dir.filePath(QStringLiteral("embedded"));
        QVERIFY(run(pdfimages, { QStringLiteral("-png"), path, prefix }));
        const QImage embedded(prefix + QStringLiteral("-000.png"));
        QCOMPARE(embedded.size(), image.size());
        QCOMPARE(embedded.convertToFormat(QImage::Format_RGB32), image);

        // And the page shows it: rendered at 144 dpi, one page pixel per picture pixel.
        const QString render = dir.filePath(QStringLiteral("render"));
        QVERIFY(run(pdftoppm,
            { QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"), QStringLiteral("-singlefile"), path,
                render }));
        const QImage rendered(render + QStringLiteral(".png"));
        QCOMPARE(rendered.size(), image.size());
        QCOMPARE(rendered.pixel(150, 5), image.pixel(150, 5));
    }

    void saveAsUsesQualityNinetyOrThePdf()
    {
        const QImage image = picture(80, 40, QImage::Format_RGB32);
        QCOMPARE(
            ImageEncoder::saveAsData(image, SaveAsFormat::jpeg, 3), ImageEncoder::data(image, ImageFormat::jpeg, 0.9));
        QCOMPARE(
            ImageEncoder::saveAsData(image, SaveAsFormat::png, 3), ImageEncoder::data(image, ImageFormat::png, 0.9));
        const auto pdf = ImageEncoder::saveAsData(image, SaveAsFormat::pdf, 2);
        QVERIFY(pdf && pdf->startsWith("%PDF"));
    }

    void nullImageGivesNothing()
    {
        for (ImageFormat format : ImageFormats::allCases())
            QCOMPARE(ImageEncoder::data(QImage(), format, 0.9), std::nullopt);
        QCOMPARE(ImageEncoder::pdfData(QImage(), 1), std::nullopt);
    }
};

QTEST_MAIN(ImageEncoderTest)
#include "tst_imageencoder.moc"
