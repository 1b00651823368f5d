#include "FramewrightCore/Gif/GIFEncoder.h"

#include "FramewrightCore/Gif/ColorQuantizer.h"
#include "FramewrightCore/Gif/LZW.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxSide = 65535;

// A delay that means nothing counts as none; a finite one is kept within a range where sums of
// merged delays and the carry stay finite.
double usableSeconds(double delay)
{
    return std::isfinite(delay) ? std::clamp(delay, -1e12, 1e12) : 0.0;
}

void appendLittleEndian16(std::vector<quint8> &out, int value)
{
    out.push_back(quint8(value & 0xFF));
    out.push_back(quint8((value >> 8) & 0xFF));
}

quint32 colorAt(const quint8 *pixel)
{
    return quint32(pixel[0]) << 16 | quint32(pixel[1]) << 8 | pixel[2];
}

int tableBits(int total)
{
    int bits = 1;
    while ((1 << bits) < total)
        ++bits;
    return bits;
}

} // namespace

std::unique_ptr<GIFEncoder> GIFEncoder::create(
    const QString &path, int width, int height, const GIFEncoderOptions &options, EncoderError *error)
{
    auto fail = [&](const EncoderError &failure) {
        if (error)
            *error = failure;
        return nullptr;
    };
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        return fail(EncoderError::cannotCreate(path));
    // A GIF is made from a recording of the screen, which may show anything: it is the user's alone,
    // as the movie it is made from.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(EncoderError::cannotCreate(path));
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return fail(EncoderError::cannotCreate(path));
    }
    std::unique_ptr<GIFEncoder> encoder(new GIFEncoder(path, fd, width, height, options));

    std::vector<quint8> header;
    const char *signature = "GIF89a";
    header.insert(header.end(), signature, signature + 6);
    appendLittleEndian16(header, width);
    appendLittleEndian16(header, height);
    header.insert(header.end(), { 0x00, 0x00, 0x00 }); // no global table, background 0, no aspect ratio
    header.insert(header.end(), { 0x21, 0xFF, 0x0B });
    const char *application = "NETSCAPE2.0";
    header.insert(header.end(), application, application + 11);
    header.insert(header.end(), { 0x03, 0x01, 0x00, 0x00, 0x00 }); // loop for ever
    if (!encoder->writeAll(header))
        return fail(EncoderError::cannotWrite(path));
    return encoder;
}

GIFEncoder::GIFEncoder(const QString &path, int fd, int width, int height, const GIFEncoderOptions &options)
    : m_path(path)
    , m_fd(fd)
    , m_width(width)
    , m_height(height)
    , m_options(options)
    , m_tolerance(int(std::round((1 - options.quality) * 24)))
{ }

GIFEncoder::~GIFEncoder()
{
    closeFile();
}

void GIFEncoder::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool GIFEncoder::writeAll(std::span<const quint8> bytes)
{
    const quint8 *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= size_t(written);
    }
    return true;
}

std::optional<GIFEncoder::EncoderError> GIFEncoder::add(std::span<const quint8> rgba, double delay)
{
    const qint64 expected = qint64(m_width) * qint64(m_height) * 4;
    if (qint64(rgba.size()) != expected)
        return EncoderError::wrongFrameSize(expected, qint64(rgba.size()));
    if (m_failed || m_fd < 0)
        return EncoderError::cannotWrite(m_path);
    const double seconds = usableSeconds(delay);
    if (m_options.optimise && m_hasPending && std::memcmp(m_pending.data(), rgba.data(), rgba.size()) == 0) {
        m_pendingDelay = usableSeconds(m_pendingDelay + seconds);
        return std::nullopt;
    }
    if (m_hasPending) {
        m_hasPending = false;
        if (!writeFrame(m_pending, m_pendingDelay)) {
            m_failed = true;
            return EncoderError::cannotWrite(m_path);
        }
    }
    m_pending.assign(rgba.begin(), rgba.end());
    m_pendingDelay = seconds;
    m_hasPending = true;
    return std::nullopt;
}

std::optional<GIFEncoder::EncoderError> GIFEncoder::finish()
{
    if (m_failed || m_fd < 0) {
        closeFile();
        return EncoderError::cannotWrite(m_path);
    }
    if (m_hasPending) {
        m_hasPending = false;
        if (!writeFrame(m_pending, m_pendingDelay)) {
            m_failed = true;
            closeFile();
            return EncoderError::cannotWrite(m_path);
        }
    }
    const quint8 trailer = 0x3B;
    const bool written = writeAll({ &trailer, 1 });
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    std::vector<quint8>().swap(m_pending);
    std::vector<quint8>().swap(m_reference);
    if (!written || !closed) {
        m_failed = true;
        return EncoderError::cannotWrite(m_path);
    }
    return std::nullopt;
}

QRect GIFEncoder::changedRect(std::span<const quint8> frame)
{
    const size_t pixels = size_t(m_width) * size_t(m_height);
    m_changed.resize(pixels);
    int minX = m_width, minY = m_height, maxX = -1, maxY = -1;
    const int tolerance = m_tolerance;
    for (int y = 0; y < m_height; ++y) {
        const size_t row = size_t(y) * size_t(m_width);
        const quint8 *now = frame.data() + row * 4;
        const quint8 *shown = m_reference.data() + row * 4;
        quint8 *changed = m_changed.data() + row;
        int rowMin = -1, rowMax = -1;
        for (int x = 0; x < m_width; ++x, now += 4, shown += 4) {
            const bool differs = std::abs(int(now[0]) - int(shown[0])) > tolerance
                || std::abs(int(now[1]) - int(shown[1])) > tolerance
                || std::abs(int(now[2]) - int(shown[2])) > tolerance;
            changed[x] = differs;
            if (differs) {
                if (rowMin < 0)
                    rowMin = x;
                rowMax = x;
            }
        }
        if (rowMin >= 0) {
            minX = std::min(minX, rowMin);
            maxX = std::max(maxX, rowMax);
            minY = std::min(minY, y);
            maxY = y;
        }
    }
    if (maxX < 0)
        return QRect(0, 0, 1, 1);
    return QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

bool GIFEncoder::writeFrame(std::span<const quint8> frame, double delay)
{
    const bool transparency = m_options.optimise && !m_reference.empty();
    const QRect rect = transparency ? changedRect(frame) : QRect(0, 0, m_width, m_height);
    auto isChanged = [&](size_t pixel) { return !transparency || m_changed[pixel] != 0; };

    // Colours of the changed pixels, row by row.
    m_colors.clear();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const size_t row = size_t(y) * size_t(m_width);
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (isChanged(row + size_t(x)))
                m_colors.push_back(colorAt(frame.data() + (row + size_t(x)) * 4));
        }
    }
    const int limit = int(std::round(m_options.quality * 224)) + 32 - (transparency ? 1 : 0);
    ColorQuantizer::Palette palette(m_colors, limit);
    const int count = int(palette.entries().size());

    // Indices; changed pixels become what the viewer now shows. Without optimisation nothing is
    // compared against the picture shown, so it is not kept.
    if (m_options.optimise && m_reference.empty())
        m_reference.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    const bool keepReference = m_options.optimise;
    m_indices.resize(size_t(rect.width()) * size_t(rect.height()));
    quint8 *index = m_indices.data();
    quint32 lastColor = 0xFFFFFFFFu;
    quint8 lastIndex = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const size_t row = size_t(y) * size_t(m_width);
        for (int x = rect.left(); x <= rect.right(); ++x, ++index) {
            const size_t pixel = row + size_t(x);
            if (!isChanged(pixel)) {
                *index = quint8(count);
                continue;
            }
            const quint8 *source = frame.data() + pixel * 4;
            const quint32 color = colorAt(source);
            if (color != lastColor) {
                lastColor = color;
                lastIndex = palette.index(color);
            }
            *index = lastIndex;
            if (keepReference)
                std::memcpy(m_reference.data() + pixel * 4, source, 3);
        }
    }

    const int bits = tableBits(count + (transparency ? 1 : 0));
    const double value = delay * 100 + m_delayCarry;
    const double hundredths = std::max(std::round(value), 2.0);
    m_delayCarry = value - hundredths;
    const int field = int(std::min(hundredths, 65535.0));

    const int minimumCodeSize = std::max(bits, 2);
    const std::vector<quint8> stream = LZW::encode(m_indices, minimumCodeSize);

    std::vector<quint8> &out = m_frameBytes;
    out.clear();
    out.reserve(32 + 3 * (size_t(1) << bits) + stream.size() + stream.size() / 255 + 2);
    out.insert(out.end(), { 0x21, 0xF9, 0x04, quint8(transparency ? 0x05 : 0x04) });
    appendLittleEndian16(out, field);
    out.push_back(transparency ? quint8(count) : 0);
    out.push_back(0x00);
    out.push_back(0x2C);
    appendLittleEndian16(out, rect.left());
    appendLittleEndian16(out, rect.top());
    appendLittleEndian16(out, rect.width());
    appendLittleEndian16(out, rect.height());
    out.push_back(quint8(0x80 + (bits - 1)));
    for (int i = 0; i < (1 << bits); ++i) {
        const quint32 color = i < count ? palette.entries()[size_t(i)] : 0;
        out.insert(out.end(), { quint8(color >> 16), quint8(color >> 8), quint8(color) });
    }
    out.push_back(quint8(minimumCodeSize));
    for (size_t offset = 0; offset < stream.size(); offset += 255) {
        const size_t length = std::min<size_t>(255, stream.size() - offset);
        out.push_back(quint8(length));
        out.insert(out.end(), stream.begin() + qsizetype(offset), stream.begin() + qsizetype(offset + length));
    }
    out.push_back(0x00);
    return writeAll(out);
}
