// The annotation editor on a 3840 × 2160 capture: one drag step of a 1500 × 1000-pixel blur box (the
// cover rendered from the capture and painted over the page), and flattening a document of 20 marks of
// which 5 are covers. Beside the blur, the textbook Gaussian of the same blocks, for comparison.

#include "Framewright/Editor/EditorAnnotation.h"
#include "Framewright/Editor/EditorMarks.h"
#include "FramewrightPixels/Redaction/EditorRedaction.h"
#include "FramewrightPixels/Redaction/RedactionFilters.h"
#include "SyntheticDesktop.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both values are in milliseconds, taken by timed() from its sorted samples.
struct Figures
{
    double median = 0;
    double p90 = 0;
};

// Runs the work once untimed and then as many times as asked, timing each call by itself. The
// work's side effects stay in place afterwards, so a caller can use what the last run produced.
// The number of runs must be at least 1, because the result indexes into the samples.
Figures timed(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    work(); // warm up
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 25 runs this picks times[12] and times[22]. With 5 runs it picks times[2] and times[4],
    // so the 90th percentile is then simply the slowest run.
    return { times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 9 / 10)] };
}

// The textbook blur: a sampled kernel out to four deviations, edges repeated, across then down.
QImage exactGaussian(const QImage &image, double sigma)
{
    // A deviation of 6 gives a radius of 24 and so 2 * 24 + 1 = 49 taps.
    const int radius = int(std::ceil(4 * sigma));
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    float total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[size_t(i + radius)] = float(std::exp(-double(i * i) / (2 * sigma * sigma)));
    // Dividing by the total makes the weights sum to 1, so an even area keeps its brightness
    // although the curve is cut off at the radius.
    for (float &k : kernel)
        k /= total;
    const int w = image.width();
    const int h = image.height();
    // Four floats for each pixel, starting at zero, which the += below relies on. Keeping floats
    // between the two passes means rounding happens once, at the end.
    std::vector<float> across(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            float *out = &across[(size_t(y) * size_t(w) + size_t(x)) * 4];
            for (int i = -radius; i <= radius; ++i) {
                // Assumes four bytes a pixel. Clamping repeats the edge pixel: at x = 0 every tap
                // with a negative offset reads column 0.
                const uchar *p = line + size_t(std::clamp(x + i, 0, w - 1)) * 4;
                for (int c = 0; c < 4; ++c)
                    out[c] += kernel[size_t(i + radius)] * p[c];
            }
        }
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> sum(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int i = -radius; i <= radius; ++i) {
            // The down pass adds whole weighted rows instead of walking each column, so memory is
            // read in order. The row sum has to be cleared for each output row.
            const float *in = &across[size_t(std::clamp(y + i, 0, h - 1)) * size_t(w) * 4];
            const float k = kernel[size_t(i + radius)];
            for (size_t j = 0; j < sum.size(); ++j)
                sum[j] += k * in[j];
        }
        uchar *out = result.scanLine(y);
        // All four bytes are treated alike, alpha included, which is right for premultiplied
        // colours. The clamp keeps a rounded sum within a byte.
        for (size_t j = 0; j < sum.size(); ++j)
            out[j] = uchar(std::clamp(std::lround(sum[j]), 0L, 255L));
    }
    return result;
}

// Builds the 20 marks, covers first. The covers are rendered from the capture here, outside any
// timing, and carry their finished images with them.
QList<EditorAnnotation> document(const QImage &capture)
{
    const QColor red = QColor::fromRgbF(0.812f, 0.188f, 0.141f);
    QList<EditorAnnotation> marks;
    const EditorRedactionMode modes[]
        = { EditorRedactionMode::blur, EditorRedactionMode::pixelate, EditorRedactionMode::solid };
    for (int i = 0; i < 5; ++i) {
        // The boxes step diagonally and stay inside the capture: the last spans x 2900 to 3400 and
        // y 800 to 1100. The modes repeat after three, giving two blurs, two pixelations and one
        // solid cover.
        const QRectF box(100 + 700 * i, 200 + 150 * i, 500, 300);
        const auto cover = EditorRedaction::patch(capture, box, 1, modes[i % 3]);
        marks.append({ EditorAnnotation::Redaction { cover->rect, modes[i % 3], cover->image }, red, {}, {} });
    }
    // Five kinds in rotation, three marks of each, starting from x = 200 up to x = 3420.
    for (int i = 0; i < 15; ++i) {
        const QPointF at(200 + 230 * i, 1000 + 40 * (i % 5));
        switch (i % 5) {
        case 0:
            marks.append({ EditorAnnotation::Arrow { at, at + QPointF(180, -120) }, red, {}, {} });
            break;
        case 1:
            marks.append({ EditorAnnotation::Rectangle { QRectF(at, QSizeF(300, 160)) }, red, {}, {} });
            break;
        case 2: {
            QList<QPointF> points;
            // A wavy stroke of 200 points, 2 pixels apart and thus 398 pixels long, swinging 30
            // pixels up and down.
            for (int k = 0; k < 200; ++k)
                points.append(at + QPointF(k * 2, 30 * std::sin(k / 10.0)));
            marks.append({ EditorAnnotation::Highlighter { points, 24 }, red, {}, {} });
            break;
        }
        case 3:
            marks.append({ EditorAnnotation::Label { QStringLiteral("Check this value"), at }, red, {}, {} });
            break;
        default:
            marks.append({ EditorAnnotation::Step { i, at, 28 }, red, {}, {} });
            break;
        }
    }
    return marks;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object exists, since Qt picks its platform plugin in that
    // constructor. Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Converted once here, so that no timed step pays for changing the desktop picture's format.
    const QImage capture = SyntheticDesktop::desktop4K().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRectF box(1000, 600, 1500, 1000);
    constexpr int runs = 25;

    std::printf("Annotation editor on a %d x %d capture (median and 90th percentile of %d runs, ms)\n\n",
        capture.width(), capture.height(), runs);
    std::printf("%-52s %10s %10s\n", "", "median", "p90");
    const auto row
        = [](const char *name, const Figures &f) { std::printf("%-52s %10.2f %10.2f\n", name, f.median, f.p90); };

    // The page shows the capture at 100 %: the canvas paints the cover over the visible area.
    QImage page(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // Shared by the timed steps: the blur runs leave their last cover here, the repaint draws it,
    // and the pixelate runs then overwrite it. The repaint therefore has to stay between the two.
    std::optional<RedactionPatch> cover;
    const Figures blurStep
        = timed(runs, [&] { cover = EditorRedaction::patch(capture, box, 1, EditorRedactionMode::blur); });
    const Figures repaint = timed(runs, [&] {
        QPainter painter(&page);
        painter.drawImage(QRectF(0, 0, 1920, 1080), capture, QRectF(800, 400, 1920, 1080));
        // From here the painter takes capture coordinates. The box's corner at (1000, 600) lands
        // at (200, 200) on the page, and its lowest 120 rows fall below the page's 1080 and are
        // clipped.
        painter.translate(-800, -400);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(cover->rect, cover->image);
    });
    const Figures pixelateStep
        = timed(runs, [&] { cover = EditorRedaction::patch(capture, box, 1, EditorRedactionMode::pixelate); });
    // The blocks are made once, outside the timing, so the textbook figure covers the Gaussian
    // only.
    const QImage blocks = *RedactionFilters::pixelated(capture.copy(box.toRect()), 8);
    const Figures exact = timed(5, [&] { exactGaussian(blocks, 6); });
    row("blur cover, 1500 x 1000 px", blurStep);
    row("repaint of the page with the cover", repaint);
    // The two parts were timed separately, so these are sums of their medians and of their
    // percentiles, not figures of a combined run.
    row("one blur drag step (cover + repaint)", { blurStep.median + repaint.median, blurStep.p90 + repaint.p90 });
    row("pixelate cover, 1500 x 1000 px", pixelateStep);
    row("textbook Gaussian of the same blocks (49 taps)", exact);

    const QList<EditorAnnotation> marks = document(capture);
    const QList<RedactionPatch> patches = EditorMarks::patches(marks);
    QImage shown;
    // Leaves the picture with its covers in "shown", which the flattening below starts from; this
    // must run first.
    const Figures paste = timed(runs, [&] { shown = *EditorRedaction::apply(patches, capture, 1); });
    const Figures flatten = timed(runs, [&] {
        // As the canvas flattens: a copy of the shown picture with the marks drawn over it.
        QImage flat = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Where the format already matches, the conversion only shares the pixels. Painting then
        // detaches the copy, so "shown" stays unmarked for the next run.
        QPainter painter(&flat);
        EditorMarks::drawMarks(painter, marks);
    });
    row("pasting 5 covers into the capture", paste);
    row("flattening 20 marks (5 covers already pasted)", flatten);
    row("flattening from scratch (paste + draw)", { paste.median + flatten.median, paste.p90 + flatten.p90 });
    return 0;
}
