/*
 * Builds the tall image of a scrolling capture from frames that overlap. Each frame is reduced to
 * a signature and aligned with the last stitched one; the resulting shift places it on an axis of
 * content rows, where row 0 is the first row below the header band of the first frame. Rows that
 * the axis lacks are cut out as strips, while rows at the two ends that stood still are kept apart
 * as bands, head and tail. image() and preview() both walk these pieces through draw(), so the two
 * agree on order and position. Frames must come in scrolling order, because each shift is relative
 * to the frame stitched before it.
 */
#include "FramewrightPixels/Scrolling/ScrollCaptureSession.h"

#include "FramewrightPixels/Scrolling/ScrollMatchRules.h"
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The stored pieces and the composed image share this format, which lets image() copy whole rows
// without converting them.
constexpr QImage::Format storedFormat = QImage::Format_ARGB32_Premultiplied;

[[noreturn]] void fail(ScrollMatcherError error)
{
    throw ScrollMatcherException(error);
}

// Screen grabs arrive as RGB32 or premultiplied ARGB32 and are read as they are; anything else is
// converted once, so the signature and every cut piece read the same pixels.
QImage workingPixels(const QImage &frame)
{
    // The returned image still shares its pixels with the caller's frame; cut() makes the deep
    // copies later.
    if (frame.format() == QImage::Format_RGB32 || frame.format() == storedFormat)
        return frame;
    return frame.convertToFormat(storedFormat);
}

qint64 roundedRow(double value)
{
    return qint64(std::round(value));
}

} // namespace

ScrollCaptureSession::ScrollCaptureSession(const ScrollMatcher &matcher, qint64 previewWidth)
    : m_matcher(matcher), m_previewWidth(previewWidth)
{ }

qint64 ScrollCaptureSession::width() const
{
    // The first strip can speak for all of them, as ingestFrame() refuses a frame whose width
    // differs.
    return m_strips.empty() ? 0 : m_strips.front().piece.image.width();
}

qint64 ScrollCaptureSession::height() const
{
    return std::max<qint64>(0, m_maxY - m_minY) + heightOf(m_topBand) + heightOf(m_bottomBand) + heightOf(m_head)
        + heightOf(m_tail);
}

bool ScrollCaptureSession::ingest(const QImage &frame, const ScrollCancellation &cancellation)
{
    // The work can fail after it has begun to change the state, so it runs on a copy that replaces
    // this session only at the end. The copy is cheap: the pixels are shared.
    ScrollCaptureSession next = *this;
    const bool changed = next.ingestFrame(frame, cancellation);
    *this = std::move(next);
    return changed;
}

bool ScrollCaptureSession::ingestFrame(const QImage &frame, const ScrollCancellation &cancellation)
{
    cancellation.check();
    const QImage source = workingPixels(frame);
    const ScrollSignature signature(source, cancellation);
    if (!m_latestSignature) {
        start(source, signature);
        return true;
    }

    const qint64 h = source.height();
    if (source.width() != width() || h != m_frameHeight)
        fail(ScrollMatcherError::noReliableOverlap);

    const ScrollAlignment alignment = m_matcher.align(*m_latestSignature, signature, m_lastMove, cancellation);
    // The old signature stays in place here, so slow small changes add up against the last
    // stitched frame instead of being forgotten with each frame.
    if (alignment.isUnchanged())
        return false;
    const ScrollMove &move = alignment.move();
    const qint64 s = move.shift;
    // Once known, the bands hold for the rest of the capture; before that, the bands of this step
    // stand in for them.
    const qint64 t0 = m_bandsKnown ? m_fixedTop : move.top;
    const qint64 b0 = m_bandsKnown ? m_fixedBottom : move.bottom;
    // At least one moving row must be common to both frames. With 1000 rows, a top band of 100 and
    // a bottom band of 50, a shift of 849 still passes and 850 fails.
    if (std::abs(s) >= h - std::max(move.top, t0) - std::max(move.bottom, b0))
        fail(ScrollMatcherError::noReliableOverlap);
    // This resets m_minY and m_maxY and sets the fixed bands, so it has to run before the values
    // below are derived from them.
    if (!m_bandsKnown)
        findBands(move.top, move.bottom);

    const qint64 body = h - m_fixedTop - m_fixedBottom;
    // Rows beside the bands that stood still in this step (a sticky bar, a floating panel).
    const qint64 stillTop = std::max<qint64>(0, move.top - m_fixedTop);
    const qint64 stillBottom = std::max<qint64>(0, move.bottom - m_fixedBottom);
    const qint64 offset = m_viewportOffset;
    // A positive shift means that the view moved down the page: content row r + s of the previous
    // frame is row r of this one.
    const qint64 newOffset = offset + s;
    const qint64 newEnd = newOffset + body;
    const qint64 newTop = newOffset + stillTop; // the new frame shows content [newTop, newBottom) reliably
    const qint64 newBottom = newEnd - stillBottom;
    const qint64 headHeight = heightOf(m_head);
    const qint64 tailHeight = heightOf(m_tail);

    // Content that the previous frame gave from under rows that now stand still is taken again.
    qint64 lo = m_minY;
    qint64 hi = m_maxY;
    // Trimming applies only if the previous frame formed that end of the image. For example, with
    // offset 300, a body of 900, m_maxY 1200 and 40 still rows at the bottom, hi becomes 1160 and
    // rows 1160 to 1199 are cut afresh from this frame.
    if (s < 0 && move.top - m_fixedTop >= 1 && m_minY - headHeight >= offset)
        lo = std::max(offset + stillTop, m_minY);
    else if (s > 0 && move.bottom - m_fixedBottom >= 1 && offset + body >= m_maxY + tailHeight)
        hi = std::min(offset + body - stillBottom, m_maxY);
    // The new rows must at least touch the rows that remain, otherwise the strips would have a gap
    // between them.
    if (lo > hi || newTop > hi || newBottom < lo)
        fail(ScrollMatcherError::noReliableOverlap);

    const qint64 newMin = std::min(newTop, lo);
    const qint64 newMax = std::max(newBottom, hi);
    // The still rows are counted as well because they can be kept as head and tail. The size is
    // tested before any new pixels are cut.
    validateOutput(width(), (newMax - newMin) + m_fixedTop + m_fixedBottom + stillTop + stillBottom);
    const qint64 heightBefore = height();

    if (lo != m_minY || hi != m_maxY) {
        std::vector<Strip> kept;
        kept.reserve(m_strips.size());
        for (const Strip &strip : m_strips) {
            const qint64 p = strip.offsetY;
            const qint64 q = p + strip.piece.height();
            const qint64 a = std::max(p, lo);
            const qint64 b = std::min(q, hi);
            if (a >= b)
                continue;
            // A strip that lies wholly inside the range is kept with its pixels shared; only one
            // that crosses an edge is cut again, and one outside is dropped.
            if (p >= lo && b == q)
                kept.push_back(strip);
            else
                kept.push_back({ a, cut(strip.piece.image, a - p, b - a) });
        }
        m_strips = std::move(kept);
        m_minY = lo;
        m_maxY = hi;
    }

    // The head and the band above it are drawn one under the other, so both come from the topmost
    // frame; the same holds for the tail and the band below it. Bands that took in rows of the page
    // would otherwise repeat or drop those rows.
    const bool topmost = newTop < lo || lo - headHeight >= newOffset;
    const bool bottommost = hi < newBottom || newEnd >= hi + tailHeight;
    // Content row y lies at source row m_fixedTop + y - newOffset. With a header of 100 and
    // newOffset 300, content row 900 is read from source row 700.
    if (newTop < lo)
        m_strips.push_back({ newTop, cut(source, m_fixedTop + stillTop, lo - newTop) });
    if (hi < newBottom)
        m_strips.push_back({ hi, cut(source, m_fixedTop + hi - newOffset, newBottom - hi) });
    if (topmost && m_fixedTop > 0)
        m_topBand = cut(source, 0, m_fixedTop);
    if (bottommost && m_fixedBottom > 0)
        m_bottomBand = cut(source, h - m_fixedBottom, m_fixedBottom);
    // The head holds the rows between the start of the view and the first strip row. With
    // newOffset -200 and 40 still rows, the strips begin at -160 and the head keeps the 40 rows
    // above them.
    if (lo - headHeight >= newOffset) {
        if (newOffset < newMin)
            m_head = cut(source, m_fixedTop, newMin - newOffset);
        else
            m_head.reset();
    }
    if (newEnd >= hi + tailHeight) {
        if (newMax < newEnd)
            m_tail = cut(source, m_fixedTop + newMax - newOffset, newEnd - newMax);
        else
            m_tail.reset();
    }

    m_minY = newMin;
    m_maxY = newMax;
    // The position and signature advance even when no rows were added, since the next shift is
    // measured from this frame.
    m_viewportOffset = newOffset;
    m_lastMove = move;
    m_latestSignature = signature;
    return height() != heightBefore;
}

// The whole frame becomes one strip, headers included, because nothing can be known to stand still
// until a second frame has moved.
void ScrollCaptureSession::start(const QImage &frame, const ScrollSignature &signature)
{
    const qint64 h = frame.height();
    validateOutput(frame.width(), h);
    m_strips = { Strip { 0, cut(frame, 0, h) } };
    m_latestSignature = signature;
    m_viewportOffset = 0;
    m_minY = 0;
    m_maxY = h;
    m_frameHeight = h;
}

// Splits the first frame into header, content and footer at the first real move. With 1000 rows
// and bands of 100 and 50, the strip shrinks to 850 rows, while height() stays 1000 because the
// bands are added back.
void ScrollCaptureSession::findBands(qint64 top, qint64 bottom)
{
    // Set even if no band is found, so the split is tried once; rows that stand still later are
    // treated as head or tail.
    m_bandsKnown = true;
    if (top + bottom < 1 || m_strips.size() != 1)
        return;
    const QImage first = m_strips.front().piece.image;
    const qint64 h = first.height();
    m_fixedTop = top;
    m_fixedBottom = bottom;
    m_topBand = top >= 1 ? std::optional<Piece>(cut(first, 0, top)) : std::nullopt;
    m_bottomBand = bottom >= 1 ? std::optional<Piece>(cut(first, h - bottom, bottom)) : std::nullopt;
    m_strips = { Strip { 0, cut(first, top, h - top - bottom) } };
    m_minY = 0;
    m_maxY = h - top - bottom;
}

void ScrollCaptureSession::validateOutput(qint64 width, qint64 height) const
{
    // A width of zero must be stopped here, as fitsOutput() divides by it.
    if (width < 1 || height < 1)
        fail(ScrollMatcherError::unreadableImage);
    if (!ScrollMatchRules::fitsOutput(m_matcher.maximumOutputPixels(), width, height))
        fail(ScrollMatcherError::imageTooLarge);
}

ScrollCaptureSession::Piece ScrollCaptureSession::cut(const QImage &source, qint64 firstRow, qint64 rowCount) const
{
    // The bounds also guarantee that both row numbers fit the int casts below, since an image
    // height is itself an int.
    if (rowCount < 1 || firstRow < 0 || firstRow + rowCount > source.height())
        fail(ScrollMatcherError::unreadableImage);
    // copy() always makes new pixel memory, so a piece never refers to the frame it came from.
    QImage rows = source.copy(0, int(firstRow), source.width(), int(rowCount));
    if (!rows.isNull() && rows.format() != storedFormat)
        rows = std::move(rows).convertToFormat(storedFormat);
    if (rows.isNull())
        fail(ScrollMatcherError::unreadableImage);
    QImage preview = scaled(rows);
    return Piece { std::move(rows), std::move(preview) };
}

QImage ScrollCaptureSession::scaled(const QImage &image) const
{
    // A null preview is not an error: the piece is stored without one and preview() leaves its
    // area empty.
    if (m_previewWidth < 1 || image.width() < 1)
        return QImage();
    const qint64 h = ScrollMatchRules::scaledHeight(m_previewWidth, image.width(), image.height());
    QImage small = image.scaled(int(m_previewWidth), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull())
        return QImage();
    const QColorSpace sRgb(QColorSpace::SRgb);
    // preview() paints into an sRGB image, so tagged pixels are brought to that space here;
    // untagged ones are left as they are.
    if (small.colorSpace().isValid() && small.colorSpace() != sRgb)
        small.convertToColorSpace(sRgb);
    if (small.format() != storedFormat)
        small = std::move(small).convertToFormat(storedFormat);
    return small;
}

template<typename Visit> void ScrollCaptureSession::draw(Visit visit) const
{
    qint64 cursor = 0;
    const auto place = [&](const std::optional<Piece> &piece) {
        if (!piece)
            return;
        visit(*piece, cursor);
        cursor += piece->height();
    };
    place(m_topBand);
    place(m_head);
    std::vector<const Strip *> ordered;
    ordered.reserve(m_strips.size());
    // Strips are stored in the order of capture, and scrolling up appends rows that belong above
    // earlier ones. Sorting pointers leaves the stored order alone in this const method.
    for (const Strip &strip : m_strips)
        ordered.push_back(&strip);
    std::stable_sort(
        ordered.begin(), ordered.end(), [](const Strip *a, const Strip *b) { return a->offsetY < b->offsetY; });
    // Strip positions are relative to m_minY, which can be negative. With a band of 100, a head of
    // 20 and m_minY -300, the strip at -300 is drawn at row 120.
    for (const Strip *strip : ordered)
        visit(strip->piece, cursor + strip->offsetY - m_minY);
    cursor += m_maxY - m_minY;
    place(m_tail);
    place(m_bottomBand);
}

QImage ScrollCaptureSession::image(const ScrollCancellation &cancellation) const
{
    if (!m_latestSignature || m_strips.empty())
        fail(ScrollMatcherError::unreadableImage);
    const QImage &first = m_strips.front().piece.image;
    const qint64 w = first.width();
    const qint64 h = height();
    validateOutput(w, h);
    // The new pixels are uninitialised, so the pieces have to cover every row between them.
    QImage result(int(w), int(h), storedFormat);
    if (result.isNull())
        fail(ScrollMatcherError::unreadableImage);
    result.setColorSpace(first.colorSpace().isValid() ? first.colorSpace() : QColorSpace(QColorSpace::SRgb));

    draw([&](const Piece &piece, qint64 row) {
        cancellation.check();
        const qsizetype bytes = std::min(piece.image.bytesPerLine(), result.bytesPerLine());
        for (qint64 y = 0; y < piece.height(); ++y) {
            const qint64 target = row + y;
            if (target >= 0 && target < h)
                std::memcpy(result.scanLine(int(target)), piece.image.constScanLine(int(y)), size_t(bytes));
        }
    });
    return result;
}

QImage ScrollCaptureSession::preview() const
{
    if (!m_latestSignature || m_strips.empty())
        return QImage();
    const qint64 w = m_strips.front().piece.image.width();
    if (w < 1 || m_previewWidth < 1)
        return QImage();
    const double scale = double(m_previewWidth) / double(w);
    const qint64 previewHeight = ScrollMatchRules::previewHeight(m_previewWidth, w, height());
    QImage result(int(m_previewWidth), int(previewHeight), storedFormat);
    if (result.isNull())
        return QImage();
    result.fill(Qt::transparent);
    result.setColorSpace(QColorSpace(QColorSpace::SRgb));

    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw([&](const Piece &piece, qint64 row) {
        if (piece.preview.isNull())
            return;
        const qint64 y0 = roundedRow(scale * double(row));
        // Both edges are rounded from the absolute row, so errors do not add up. At scale 0.1,
        // three rows from 1204 give 120 and 121, a share of 1; three rows from 1201 give 120 twice
        // and are raised to one row ending at 120.
        const qint64 y1 = roundedRow(scale * double(row + piece.height()));
        // Each piece fills its rounded share, so that neighbours meet without a gap.
        const qint64 share = std::max<qint64>(1, y1 - y0);
        painter.drawImage(QRectF(0, double(y1 - share), double(m_previewWidth), double(share)), piece.preview);
    });
    // Painting must be finished before the image is returned, as the painter would otherwise still
    // be active on it.
    painter.end();
    return result;
}
