#include "FramewrightCore/Gif/ColorQuantizer.h"
#include "FramewrightCore/Gif/GIFEncoder.h"
#include "FramewrightCore/Gif/LZW.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

using EncoderError = GIFEncoder::EncoderError;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

std::vector<quint8> bytesOf(const QByteArray &data)
{
    return std::vector<quint8>(data.begin(), data.end());
}

// RGBA frames drawn from a grid of colours.
std::vector<quint8> frame(const std::vector<QRgb> &pixels, int alpha = 255)
{
    std::vector<quint8> rgba;
    for (const QRgb pixel : pixels)
        rgba.insert(rgba.end(), { quint8(qRed(pixel)), quint8(qGreen(pixel)), quint8(qBlue(pixel)), quint8(alpha) });
    return rgba;
}

std::vector<quint8> frameOf(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<quint8> bytes;
    for (int y = 0; y < rgba.height(); ++y)
        bytes.insert(bytes.end(), rgba.constScanLine(y), rgba.constScanLine(y) + rgba.width() * 4);
    return bytes;
}

// The frames of a GIF as this encoder lays them out, read back field by field.
struct ParsedFrame
{
    int delay = 0;
    bool transparent = false;
    int transparentIndex = 0;
    QRect rect;
    int tableSize = 0;
    QByteArray table;
    int minimumCodeSize = 0;
    std::vector<quint8> stream;
    QByteArray bytes;
};

struct ParsedGif
{
    QByteArray header;
    QList<ParsedFrame> frames;
    bool trailer = false;
    bool valid = false;
};

int le16(const QByteArray &data, qsizetype at)
{
    return quint8(data[at]) | quint8(data[at + 1]) << 8;
}

ParsedGif parse(const QByteArray &data)
{
    ParsedGif gif;
    if (data.size() < 32)
        return gif;
    gif.header = data.left(32);
    qsizetype at = 32;
    while (at < data.size()) {
        if (quint8(data[at]) == 0x3B) {
            gif.trailer = true;
            gif.valid = at + 1 == data.size();
            return gif;
        }
        ParsedFrame frame;
        const qsizetype start = at;
        if (data.mid(at, 3) != hex("21F904"))
            return gif;
        frame.transparent = data[at + 3] & 1;
        frame.delay = le16(data, at + 4);
        frame.transparentIndex = quint8(data[at + 6]);
        at += 8;
        if (quint8(data[at]) != 0x2C)
            return gif;
        frame.rect = QRect(le16(data, at + 1), le16(data, at + 3), le16(data, at + 5), le16(data, at + 7));
        const int packed = quint8(data[at + 9]);
        frame.tableSize = 1 << ((packed & 7) + 1);
        at += 10;
        frame.table = data.mid(at, 3 * frame.tableSize);
        at += 3 * frame.tableSize;
        frame.minimumCodeSize = quint8(data[at++]);
        while (at < data.size() && data[at] != 0) {
            const int length = quint8(data[at]);
            frame.stream.insert(frame.stream.end(), data.begin() + at + 1, data.begin() + at + 1 + length);
            at += 1 + length;
        }
        ++at; // block terminator
        frame.bytes = data.mid(start, at - start);
        gif.frames.append(frame);
    }
    return gif;
}

// An independent decoder of the GIF code stream, with what it saw on the way.
struct Decoded
{
    std::vector<quint8> indices;
    int clears = 0;
    int largestCodeSize = 0;
    bool ended = false;
    bool valid = true;
};

Decoded decodeLzw(const std::vector<quint8> &stream, int minimumCodeSize)
{
    Decoded result;
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    std::vector<int> prefix(4096, -1), suffix(4096, 0);
    for (int i = 0; i < clear; ++i)
        suffix[size_t(i)] = i;
    auto expand = [&](int code) {
        std::vector<quint8> out;
        for (; code >= 0; code = prefix[size_t(code)])
            out.push_back(quint8(suffix[size_t(code)]));
        std::reverse(out.begin(), out.end());
        return out;
    };
    quint64 bits = 0;
    int pending = 0;
    size_t at = 0;
    for (;;) {
        while (pending < codeSize && at < stream.size()) {
            bits |= quint64(stream[at++]) << pending;
            pending += 8;
        }
        if (pending < codeSize)
            break;
        const int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        pending -= codeSize;
        result.largestCodeSize = std::max(result.largestCodeSize, codeSize);
        if (code == clear) {
            ++result.clears;
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) {
            result.ended = true;
            break;
        }
        std::vector<quint8> out;
        if (previous < 0) {
            if (code >= clear) {
                result.valid = false;
                break;
            }
            out = expand(code);
        } else {
            if (code < next) {
                out = expand(code);
            } else if (code == next) {
                out = expand(previous);
                out.push_back(out.front());
            } else {
                result.valid = false;
                break;
            }
            if (next < 4096) {
                prefix[size_t(next)] = previous;
                suffix[size_t(next)] = out.front();
                ++next;
                if (next == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }
        }
        result.indices.insert(result.indices.end(), out.begin(), out.end());
        previous = code;
    }
    return result;
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A screen-like scene: a flat desktop, a window with stripes and a moving square.
QImage scene(int step)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(qRgb(40, 60, 90));
    for (int y = 8; y < 32; ++y)
        for (int x = 6; x < 40; ++x)
            image.setPixel(x, y, (y / 3) % 2 ? qRgb(240, 240, 240) : qRgb(200, 30, (x * 6) & 255));
    for (int y = 20; y < 28; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(8 + step * 4 + x, y, qRgb(255, 200, 0));
    return image;
}

} // namespace

class GIFEncoderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    std::unique_ptr<GIFEncoder> make(const QString &file, int width, int height, bool optimise, double quality)
    {
        return GIFEncoder::create(file, width, height, GIFEncoderOptions(optimise, quality));
    }

private Q_SLOTS:
    void optionsClampQuality_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("kept");
        QTest::newRow("inside") << 0.5 << 0.5;
        QTest::newRow("negative") << -0.2 << 0.0;
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.8;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1.0;
    }

    void optionsClampQuality()
    {
        QFETCH(double, given);
        QFETCH(double, kept);
        QCOMPARE(GIFEncoderOptions(true, given).quality, kept);
    }

    void lzwGoldenBytes_data()
    {
        QTest::addColumn<QByteArray>("indices");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no indices") << QByteArray() << hex("2C");
        QTest::newRow("single 0") << hex("00") << hex("4401");
        QTest::newRow("1 then 0") << hex("0100") << hex("0C0A");
    }

    void lzwGoldenBytes()
    {
        QFETCH(QByteArray, indices);
        QFETCH(QByteArray, expected);
        const std::vector<quint8> input = bytesOf(indices);
        QCOMPARE(LZW::encode(input, 2), bytesOf(expected));
    }

    void lzwRoundTrips_data()
    {
        QTest::addColumn<int>("minimumCodeSize");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kind"); // 0 random, 1 one long run, 2 short runs
        QTest::newRow("random, 2 bits, past many clears") << 2 << 60000 << 0;
        QTest::newRow("random, 8 bits") << 8 << 30000 << 0;
        QTest::newRow("one long run") << 2 << 200000 << 1;
        QTest::newRow("short runs, 5 bits") << 5 << 50000 << 2;
    }

    void lzwRoundTrips()
    {
        QFETCH(int, minimumCodeSize);
        QFETCH(int, count);
        QFETCH(int, kind);
        QRandomGenerator random(42);
        std::vector<quint8> indices(size_t(count), 0);
        for (size_t i = 0; i < indices.size(); ++i) {
            if (kind == 0)
                indices[i] = quint8(random.bounded(1 << minimumCodeSize));
            else if (kind == 2)
                indices[i] = quint8((i / 7) % (1u << minimumCodeSize));
        }
        const Decoded decoded = decodeLzw(LZW::encode(indices, minimumCodeSize), minimumCodeSize);
        QVERIFY(decoded.valid);
        QVERIFY(decoded.ended);
        QVERIFY(decoded.indices == indices);
        if (kind == 0) {
            // The table filled more than once: the code size reached 12 and a clear followed each time.
            QCOMPARE(decoded.largestCodeSize, 12);
            QVERIFY(decoded.clears > 1);
        }
    }

    void bitWriterPacksLowBitsFirst()
    {
        LZW::BitWriter writer;
        writer.write(0x5, 3);
        writer.write(0x1FF, 9);
        QCOMPARE(writer.bytes(), (std::vector<quint8> { 0xFD, 0x0F }));
    }

    void exactPaletteIsSorted()
    {
        const std::vector<quint32> colors { 0xFF0000, 0x0000FF, 0xFF0000, 0x00FF00 };
        ColorQuantizer::Palette palette(colors, 256);
        QVERIFY(palette.isExact());
        QCOMPARE(palette.entries(), (std::vector<quint32> { 0x0000FF, 0x00FF00, 0xFF0000 }));
        QCOMPARE(palette.index(0xFF0000), quint8(2));
        QCOMPARE(palette.index(0x0000FF), quint8(0));

        ColorQuantizer::Palette empty(std::vector<quint32> {}, 10);
        QCOMPARE(empty.entries(), std::vector<quint32> { 0 });
    }

    void medianCutStaysWithinTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("expectedEntries");
        QTest::newRow("many colours, 32") << 32 << 5000 << 32;
        QTest::newRow("many colours, 256") << 256 << 20000 << 256;
        QTest::newRow("above 256 is 256") << 1000 << 20000 << 256;
        QTest::newRow("limit 1") << 1 << 20 << 1;
        // 40 colours that share only 3 keys: no box of one key can be split further.
        QTest::newRow("fewer keys than the limit") << 8 << -40 << 3;
    }

    void medianCutStaysWithinTheLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, distinct);
        QFETCH(int, expectedEntries);
        std::vector<quint32> colors;
        QRandomGenerator random(7);
        if (distinct > 0) {
            for (int i = 0; i < distinct; ++i)
                colors.push_back(random.bounded(0x1000000u));
        } else {
            const quint32 bases[3] = { 0x100000, 0x801040, 0xF0F0F0 };
            for (int i = 0; i < -distinct; ++i)
                colors.push_back(bases[i % 3] + quint32(i % 7)); // low bits only: same key
        }
        ColorQuantizer::Palette palette(colors, limit);
        QVERIFY(!palette.isExact());
        QCOMPARE(int(palette.entries().size()), expectedEntries);
        for (const quint32 color : colors)
            QVERIFY(palette.index(color) < palette.entries().size());
    }

    void medianCutAveragesItsBoxes()
    {
        // Two colours far apart, two boxes: each entry is its box's colour, widened from 5 bits.
        std::vector<quint32> colors(30, 0x000000);
        colors.insert(colors.end(), 10, 0xF8F8F8);
        QCOMPARE(ColorQuantizer::medianCut(colors, 2), (std::vector<quint32> { 0x000000, 0xFFFFFF }));
        // One box: the count-weighted mean of the widened keys.
        QCOMPARE(ColorQuantizer::medianCut(colors, 1), (std::vector<quint32> { 0x3F3F3F }));
    }

    void nearestColourIsRememberedPerKey()
    {
        std::vector<quint32> colors;
        for (quint32 i = 0; i < 300; ++i)
            colors.push_back(i * 0x010101 % 0x1000000 + (i % 2) * 0x400000);
        ColorQuantizer::Palette palette(colors, 4);
        QVERIFY(!palette.isExact());
        // 0x808080 and 0x878787 share a key: the second gets the first one's index.
        const quint8 first = palette.index(0x808080);
        QCOMPARE(palette.index(0x878787), first);
    }

    void createRefusesSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("width 0") << 0 << 10;
        QTest::newRow("width 65536") << 65536 << 10;
        QTest::newRow("height 0") << 10 << 0;
        QTest::newRow("negative") << -1 << 10;
    }

    void createRefusesSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QString file = path("refused.gif");
        EncoderError error {};
        QVERIFY(!GIFEncoder::create(file, width, height, GIFEncoderOptions(true, 1), &error));
        QCOMPARE(error, EncoderError::cannotCreate(file));
        QVERIFY(!QFile::exists(file));
    }

    void theGifIsTheUsersAlone()
    {
        // Made from a recording of the screen, the GIF is as private as the movie it comes from.
        const mode_t umaskBefore = ::umask(022);
        const std::unique_ptr<GIFEncoder> encoder = make(path("private.gif"), 4, 4, true, 1);
        ::umask(umaskBefore);
        QVERIFY(encoder);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path("private.gif")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void createRefusesAnUnwritablePlace()
    {
        const QString file = path("missing-folder/out.gif");
        EncoderError error {};
        QVERIFY(!GIFEncoder::create(file, 2, 2, GIFEncoderOptions(true, 1), &error));
        QCOMPARE(error, EncoderError::cannotCreate(file));
    }

    void wrongFrameSizeChangesNothing()
    {
        const QString file = path("sizes.gif");
        auto encoder = make(file, 2, 2, true, 1);
        QVERIFY(encoder);
        QCOMPARE(encoder->add(std::vector<quint8>(15, 0), 0.1), EncoderError::wrongFrameSize(16, 15));
        QCOMPARE(
            encoder->add(frame({ qRgb(1, 2, 3), qRgb(1, 2, 3), qRgb(1, 2, 3), qRgb(1, 2, 3) }), 0.1), std::nullopt);
        QCOMPARE(encoder->add(std::vector<quint8>(17, 0), 0.1), EncoderError::wrongFrameSize(16, 17));
        QCOMPARE(encoder->finish(), std::nullopt);
        const ParsedGif gif = parse(readAll(file));
        QVERIFY(gif.valid);
        QCOMPARE(gif.frames.size(), 1);
    }

    void frameSizeIsComputedWithoutOverflow()
    {
        auto encoder = make(path("huge.gif"), 65535, 65535, true, 1);
        QVERIFY(encoder);
        QCOMPARE(
            encoder->add(std::vector<quint8>(16, 0), 0.1), EncoderError::wrongFrameSize(qint64(65535) * 65535 * 4, 16));
    }

    void goldenFileOfOneFrame()
    {
        const QString file = path("one.gif");
        auto encoder = make(file, 2, 1, false, 1);
        QVERIFY(encoder);
        QCOMPARE(encoder->add(frame({ qRgb(255, 0, 0), qRgb(0, 0, 255) }), 0.1), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);
        const QByteArray expected = hex("474946383961 0200 0100 000000 21FF0B 4E45545343415045322E30 0301000000"
                                        "21F904 04 0A00 00 00"
                                        "2C 0000 0000 0200 0100 80"
                                        "0000FF FF0000"
                                        "02 02 0C0A 00"
                                        "3B");
        QCOMPARE(expected.size(), 62);
        QCOMPARE(readAll(file), expected);
    }

    void goldenMergedChangedFrame()
    {
        const QString file = path("merged.gif");
        auto encoder = make(file, 2, 1, true, 1);
        QVERIFY(encoder);
        QCOMPARE(encoder->add(frame({ qRgb(255, 0, 0), qRgb(0, 0, 255) }), 0.1), std::nullopt);
        QCOMPARE(encoder->add(frame({ qRgb(255, 0, 0), qRgb(0, 255, 0) }), 0.1), std::nullopt);
        QCOMPARE(encoder->add(frame({ qRgb(255, 0, 0), qRgb(0, 255, 0) }), 0.05), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);
        const QByteArray bytes = readAll(file);
        const QByteArray first = hex("21F904040A000000 2C00000000020001008000 00FFFF0000 0202 0C0A 00");
        const QByteArray second = hex("21F904050F000100 2C01000000010001008000 FF00000000 0202 4401 00");
        QCOMPARE(bytes, bytes.left(32) + first + second + hex("3B"));
    }

    void unchangedFrameIsOneTransparentPixel_data()
    {
        QTest::addColumn<QRgb>("second");
        QTest::addColumn<int>("secondAlpha");
        // Quality 0.5: a tolerance of 12.
        QTest::newRow("within the tolerance") << qRgb(112, 88, 212) << 255;
        QTest::newRow("only alpha differs") << qRgb(100, 100, 200) << 0;
    }

    void unchangedFrameIsOneTransparentPixel()
    {
        QFETCH(QRgb, second);
        QFETCH(int, secondAlpha);
        const QString file = path("still.gif");
        auto encoder = make(file, 3, 2, true, 0.5);
        QVERIFY(encoder);
        const std::vector<QRgb> shown(6, qRgb(100, 100, 200));
        QCOMPARE(encoder->add(frame(shown), 0.5), std::nullopt);
        QCOMPARE(encoder->add(frame(std::vector<QRgb>(6, second), secondAlpha), 0.25), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);
        const ParsedGif gif = parse(readAll(file));
        QVERIFY(gif.valid);
        QCOMPARE(gif.frames.size(), 2);
        const ParsedFrame &still = gif.frames[1];
        QCOMPARE(still.rect, QRect(0, 0, 1, 1));
        QVERIFY(still.transparent);
        QCOMPARE(still.delay, 25);
        QCOMPARE(still.transparentIndex, 1); // after the one-entry palette (black)
        QCOMPARE(still.tableSize, 2);
        QCOMPARE(still.minimumCodeSize, 2);
        QCOMPARE(decodeLzw(still.stream, 2).indices, std::vector<quint8> { 1 });
    }

    void oneColourFrameHasTwoEntries()
    {
        const QString file = path("flat.gif");
        auto encoder = make(file, 4, 4, false, 0.8);
        QVERIFY(encoder);
        QCOMPARE(encoder->add(frame(std::vector<QRgb>(16, qRgb(9, 8, 7))), 1), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);
        const ParsedGif gif = parse(readAll(file));
        QCOMPARE(gif.frames.size(), 1);
        QCOMPARE(gif.frames[0].tableSize, 2);
        QCOMPARE(gif.frames[0].table, hex("090807 000000"));
        QCOMPARE(gif.frames[0].minimumCodeSize, 2);
        QCOMPARE(gif.frames[0].delay, 100);
    }

    void delaysCarryTheirRemainder()
    {
        const QString file = path("carry.gif");
        auto encoder = make(file, 1, 1, false, 1);
        QVERIFY(encoder);
        for (int i = 0; i < 600; ++i)
            QCOMPARE(encoder->add(frame({ qRgb(i % 2 ? 255 : 0, 0, 0) }), 1.0 / 60), std::nullopt);
        QCOMPARE(encoder->add(frame({ qRgb(0, 0, 255) }), 3), std::nullopt);
        // Not finite: counts as no time at all, then as two hundredths.
        QCOMPARE(encoder->add(frame({ qRgb(0, 9, 0) }), std::numeric_limits<double>::quiet_NaN()), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);
        const ParsedGif gif = parse(readAll(file));
        QCOMPARE(gif.frames.size(), 602);
        for (int i = 0; i < 600; ++i)
            QCOMPARE(gif.frames[i].delay, 2);
        QCOMPARE(gif.frames[600].delay, 100);
        QCOMPARE(gif.frames[601].delay, 2);
    }

    void longDelaysAreCapped()
    {
        const QString file = path("long.gif");
        auto encoder = make(file, 1, 1, false, 1);
        QVERIFY(encoder);
        QCOMPARE(encoder->add(frame({ qRgb(1, 1, 1) }), 1000), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);
        QCOMPARE(parse(readAll(file)).frames[0].delay, 65535);
    }

    void qtDecodesMergedChangedFrames_data()
    {
        QTest::addColumn<bool>("optimise");
        QTest::newRow("optimised") << true;
        QTest::newRow("plain") << false;
    }

    void qtDecodesMergedChangedFrames()
    {
        QFETCH(bool, optimise);
        const QString file = path("scene.gif");
        auto encoder = make(file, 64, 40, optimise, 1);
        QVERIFY(encoder);
        // Steps 0, 1, 1, 1, 2, 3, 3, 4: the repeats merge into one frame each when optimising.
        const int steps[] = { 0, 1, 1, 1, 2, 3, 3, 4 };
        for (const int step : steps)
            QCOMPARE(encoder->add(frameOf(scene(step)), 0.1), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);

        const ParsedGif gif = parse(readAll(file));
        QVERIFY(gif.valid);
        QCOMPARE(gif.frames.size(), optimise ? 5 : 8);
        if (optimise) {
            QCOMPARE(gif.frames[1].delay, 30);
            QVERIFY(gif.frames[2].rect.width() < 64 && gif.frames[2].rect.height() < 40);
            QVERIFY(gif.frames[2].transparent);
        }

        QImageReader reader(file, "gif");
        const QList<int> expectedSteps
            = optimise ? QList<int> { 0, 1, 2, 3, 4 } : QList<int> { 0, 1, 1, 1, 2, 3, 3, 4 };
        QCOMPARE(reader.imageCount(), expectedSteps.size());
        for (int i = 0; i < expectedSteps.size(); ++i) {
            const QImage decoded = reader.read();
            QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), scene(expectedSteps[i]));
        }
    }

    void ffmpegDecodesTheSameFrames()
    {
        const QString ffmpeg = tool("ffmpeg");
        if (ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString file = path("ffmpeg.gif");
        auto encoder = make(file, 64, 40, true, 1);
        QVERIFY(encoder);
        for (int step = 0; step < 6; ++step)
            QCOMPARE(encoder->add(frameOf(scene(step)), 0.1), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);

        QProcess process;
        process.start(ffmpeg,
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgba"), QStringLiteral("-") });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray raw = process.readAllStandardOutput();
        const qsizetype frameBytes = 64 * 40 * 4;
        QCOMPARE(raw.size(), 6 * frameBytes);
        for (int step = 0; step < 6; ++step) {
            const QImage decoded(
                reinterpret_cast<const uchar *>(raw.constData()) + step * frameBytes, 64, 40, QImage::Format_RGBA8888);
            QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), scene(step));
        }
    }

    void qtDecodesQuantisedFrames()
    {
        // Far more colours than the palette holds: the decoded picture stays close to the source.
        const QString file = path("photo.gif");
        auto encoder = make(file, 48, 32, true, 0.5);
        QVERIFY(encoder);
        QImage picture(48, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x)
                picture.setPixel(x, y, qRgb(x * 5, y * 8, (x * y) % 256));
        QCOMPARE(encoder->add(frameOf(picture), 0.1), std::nullopt);
        QCOMPARE(encoder->finish(), std::nullopt);
        const QImage decoded = QImage(file, "gif").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(decoded.size(), picture.size());
        double squared = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                const QRgb a = decoded.pixel(x, y), b = picture.pixel(x, y);
                squared += std::pow(qRed(a) - qRed(b), 2) + std::pow(qGreen(a) - qGreen(b), 2)
                    + std::pow(qBlue(a) - qBlue(b), 2);
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (48 * 32 * 3)));
        QVERIFY2(psnr > 24, qPrintable(QString::number(psnr))); // a wrong index map falls far below
    }

    void fullDiskIsReported()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        EncoderError error {};
        QVERIFY(!GIFEncoder::create(QStringLiteral("/dev/full"), 2, 2, GIFEncoderOptions(true, 1), &error));
        QCOMPARE(error, EncoderError::cannotWrite(QStringLiteral("/dev/full")));
    }

    void shortWriteIsReported()
    {
        // The file may not grow past 200 bytes: the header fits, the frames do not.
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 200;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

        const QString file = path("short.gif");
        auto encoder = make(file, 64, 40, true, 1);
        std::optional<EncoderError> first, second, finished;
        if (encoder) {
            QImage noise(64, 40, QImage::Format_RGB32);
            QRandomGenerator random(3);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 64; ++x)
                    noise.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
            first = encoder->add(frameOf(noise), 0.1);
            second = encoder->add(frameOf(scene(0)), 0.1); // writes the noise frame: too large
            finished = encoder->finish();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(encoder);
        QCOMPARE(first, std::nullopt);
        QCOMPARE(second, EncoderError::cannotWrite(file));
        QCOMPARE(finished, EncoderError::cannotWrite(file));
        QCOMPARE(encoder->add(frameOf(scene(1)), 0.1), EncoderError::cannotWrite(file));
    }
};

QTEST_MAIN(GIFEncoderTest)
#include "tst_gifencoder.moc"
