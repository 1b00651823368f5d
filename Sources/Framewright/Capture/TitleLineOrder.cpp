#include "Framewright/Capture/TitleLineOrder.h"

#include "FramewrightCore/Geometry/Rects.h"

#include <algorithm>
#include <numeric>

namespace TitleLineOrder {

QList<TitleObservation> observations(const QList<RecognizedTextLine> &lines, const QSize &imageSize)
{
    QList<TitleObservation> result;
    if (imageSize.isEmpty())
        return result;
    for (const RecognizedTextLine &line : lines) {
        const QRectF box = Rects::normalizedFlippedY(line.box, imageSize);
        if (box.height() < minimumTextHeight)
            continue;
        result.append({ line.text, box, line.confidence });
    }
    return result;
}

QList<TitleObservation> sorted(const QList<TitleObservation> &observations)
{
    const qsizetype n = observations.size();
    std::vector<qsizetype> byHeight(static_cast<size_t>(n));
    std::iota(byHeight.begin(), byHeight.end(), 0);
    std::stable_sort(byHeight.begin(), byHeight.end(),
        [&](qsizetype a, qsizetype b) { return observations[a].box.height() > observations[b].box.height(); });
    std::vector<int> group(static_cast<size_t>(n), 0);
    int current = -1;
    double anchor = 0.0;
    for (const qsizetype i : byHeight) {
        const double height = observations[i].box.height();
        // The epsilon keeps a difference of exactly the tolerance, as written in decimals, within it.
        if (current < 0 || anchor - height > sizeTolerance + 1e-9) {
            ++current;
            anchor = height;
        }
        group[size_t(i)] = current;
    }
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (group[size_t(a)] != group[size_t(b)])
            return group[size_t(a)] < group[size_t(b)];
        return observations[a].box.center().y() > observations[b].box.center().y();
    });
    QList<TitleObservation> result;
    result.reserve(n);
    for (const qsizetype i : order)
        result.append(observations[i]);
    return result;
}

QStringList lines(const QList<TitleObservation> &observations)
{
    QStringList result;
    for (const TitleObservation &o : sorted(observations)) {
        if (o.confidence >= minimumConfidence)
            result.append(o.text);
    }
    return result;
}

} // namespace TitleLineOrder
