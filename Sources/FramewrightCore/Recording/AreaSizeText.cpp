#include "FramewrightCore/Recording/AreaSizeText.h"

#include <algorithm>
#include <cmath>

namespace AreaSizeText {

namespace {

// Far beyond any display, and still exact as a double.
constexpr double largestSize = 1e9;

std::optional<double> readNumber(const QString &text, const QLocale &locale)
{
    QString trimmed = text.trimmed();
    // The unit the bar shows ("px"), or the one older versions showed.
    if (trimmed.endsWith(QLatin1String("px"), Qt::CaseInsensitive)
        || trimmed.endsWith(QLatin1String("pt"), Qt::CaseInsensitive))
        trimmed.chop(2);
    trimmed = trimmed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = locale.toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

qint64 rounded(double value)
{
    if (!std::isfinite(value))
        return 0;
    return qint64(std::round(std::clamp(value, -largestSize, largestSize)));
}

QString display(double value)
{
    return QString::number(rounded(value));
}

std::optional<qint64> parse(const QString &text, const QLocale &locale)
{
    const std::optional<double> value = readNumber(text, locale);
    if (!value)
        return std::nullopt;
    const qint64 whole = qint64(std::round(*value));
    if (*value < 0 || whole < 0 || *value > largestSize)
        return std::nullopt;
    return whole;
}

std::optional<qint64> commitValue(const QString &text, double current, const QLocale &locale)
{
    const std::optional<qint64> value = parse(text, locale);
    if (!value || *value == rounded(current))
        return std::nullopt;
    return value;
}

qint64 step(const QString &text, double current, qint64 delta, const QLocale &locale)
{
    const qint64 base = parse(text, locale).value_or(rounded(current));
    return std::clamp(base + delta, qint64(1), qint64(largestSize));
}

} // namespace AreaSizeText
