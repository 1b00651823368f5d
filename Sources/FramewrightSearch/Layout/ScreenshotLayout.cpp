/*
 * Sorts a screenshot into picture in a page, page of text or plain picture, finds a page's
 * headline, and makes the scaled rasters for the cheap tests and the model. read tries the colour
 * grid's picture area first, then the test for text, and falls back to a plain picture. Text boxes
 * are normalised with y upward, while pixels and grid rows count downward, so a rectangle must be
 * flipped before the two are compared.
 */
#include "FramewrightSearch/Layout/ScreenshotLayout.h"

#include "FramewrightCore/Text/UnicodeText.h"
#include "FramewrightSearch/Layout/ColourGrid.h"

#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Half-open, as a point on the right or top edge lies outside.
bool inside(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

// ⌊s × length⌋ for the scale that fits `longest`; the epsilon keeps 1120 / 3024 × 3024 from landing just
// below 1,120.
QSize scaledDown(const QSize &size, int longest)
{
    const double scale = std::min(double(longest) / double(std::max(size.width(), size.height())), 1.0);
    // At a limit of 1,120, a 3840 × 2160 image becomes 1120 × 630. A 5000 × 2 image would round
    // down to a height of 0, which the lower bound lifts to 1.
    return QSize(std::max(int(std::floor(scale * size.width() + 1e-9)), 1),
        std::max(int(std::floor(scale * size.height() + 1e-9)), 1));
}

} // namespace

ScreenshotLayout ScreenshotLayout::read(const QImage &image, ScreenshotText &text)
{
    return read(image, text.lineBoxes(image));
}

ScreenshotLayout ScreenshotLayout::read(const QImage &image, const QList<QRectF> &textLines)
{
    const std::optional<ColourGrid> grid = ColourGrid::of(image);
    if (!grid)
        return plainPicture();
    const double columns = grid->columns();
    const double rows = grid->rows();

    if (const std::optional<ColourGrid::Area> area = grid->pictureArea(textLines)) {
        const double share = double(area->width) * area->height / (columns * rows);
        const bool shapely = std::max(area->width, area->height) <= 5 * std::min(area->width, area->height);
        // Grid rows become normalised y here: row 18 with height 36 of 72 rows gives a lower edge
        // of 1 − 54 / 72 = 0.25 and a height of 0.5.
        const QRectF normalised(area->column / columns, 1.0 - (area->row + area->height) / rows, area->width / columns,
            area->height / rows);
        const auto outside = std::count_if(
            textLines.cbegin(), textLines.cend(), [&](const QRectF &box) { return !inside(normalised, box.center()); });
        // The shape is tested again because pictureArea may have grown the rectangle past 1:5. The
        // 20 lines outside it are what makes the surroundings a page; an area that fails any test
        // falls through to the checks below.
        if (share >= 0.015 && share <= 0.75 && shapely && outside >= 20) {
            const double w = image.width();
            const double h = image.height();
            // The result is in pixels from the top left, like the grid, so nothing is flipped
            // here.
            return pictureInPage(QRectF(
                area->column * w / columns, area->row * h / rows, area->width * w / columns, area->height * h / rows));
        }
    }
    // Text needs both enough lines and calm cells between them: a photo with a few captions has
    // lines, but its colours change too often.
    if (textLines.size() >= 3 && grid->busyShare(textLines) < 0.095)
        return textPage();
    return plainPicture();
}

std::optional<QString> ScreenshotLayout::headline(const QImage &image, const QRectF &picture, ScreenshotText &text)
{
    // The headline needs the words themselves, so the lines are read here, whereas read works from
    // their boxes alone.
    return headline(text.lines(image), ScreenshotText::normalised(picture, image.size()));
}

std::optional<QString> ScreenshotLayout::headline(
    const QList<ScreenshotText::Line> &lines, const QRectF &normalisedPicture)
{
    const ScreenshotText::Line *best = nullptr;
    for (const ScreenshotText::Line &line : lines) {
        if (inside(normalisedPicture, line.box.center()) || UnicodeText::splitAtSpace(line.text).size() < 2)
            continue;
        // The strict comparison keeps the earlier of two equally tall lines, in the engine's
        // order.
        if (!best || line.box.height() > best->box.height())
            best = &line;
    }
    if (!best)
        return std::nullopt;
    QString text = best->text;
    text.remove(QLatin1Char('"'));
    // Cut between characters as people see them: a cut inside a surrogate pair would put text that is
    // not valid Unicode on the program's command line.
    const QStringList characters = UnicodeText::characters(text);
    if (characters.size() > 100)
        text = characters.mid(0, 100).join(QString());
    return text;
}

namespace ScreenshotPixels {

QImage rasterise(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImage raster(size, QImage::Format_RGB32);
    if (raster.isNull())
        return {};
    // A new QImage holds undefined pixels, so the fill has to come before any drawing.
    raster.fill(Qt::white);
    QPainter painter(&raster);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    // The painter has to let go of the raster before the raster is returned.
    painter.end();
    return raster;
}

bool isFlat(const QImage &image)
{
    const QImage raster = rasterise(image, QSize(32, 32));
    if (raster.isNull())
        return false;
    // The spread is taken over the whole raster, one channel at a time. A slow gradient therefore
    // is not flat, although hasNothingInIt may find no edge in it.
    for (int shift : { 16, 8, 0 }) {
        int low = 255;
        int high = 0;
        for (int y = 0; y < 32; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(raster.constScanLine(y));
            for (int x = 0; x < 32; ++x) {
                const int value = int((line[x] >> shift) & 0xFF);
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        if (high - low >= 5)
            return false;
    }
    return true;
}

bool hasNothingInIt(const QImage &image)
{
    // A null image does not count as empty; encode refuses it later instead.
    if (image.isNull())
        return false;
    const QImage raster = rasterise(image, scaledDown(image.size(), 256)).convertToFormat(QImage::Format_Grayscale8);
    if (raster.isNull())
        return false;
    const int w = raster.width();
    const int h = raster.height();
    for (int y = 0; y < h; ++y) {
        const uchar *line = raster.constScanLine(y);
        const uchar *below = y + 1 < h ? raster.constScanLine(y + 1) : nullptr;
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w && std::abs(int(line[x]) - int(line[x + 1])) > 12)
                return false;
            if (below && std::abs(int(line[x]) - int(below[x])) > 12)
                return false;
        }
    }
    return true;
}

QSize encodedSize(const QSize &size)
{
    // A 3024 × 1964 image becomes 1120 × 727, and an 800 × 600 one keeps its size.
    return scaledDown(size, 1120);
}

bool encode(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    // The raster has the white ground already, so dropping to three channels loses no
    // transparency.
    const QImage raster = rasterise(image, encodedSize(image.size()));
    if (raster.isNull())
        return false;
    QImageWriter writer(path, "png");
    return writer.write(raster.convertToFormat(QImage::Format_RGB888));
}

} // namespace ScreenshotPixels
