/*
 * Converts a display region to and from JSON and tests whether it lies within a given display.
 * Reading goes through small helpers that give nothing for a wrong type or range, so one bad
 * element rejects the whole text. Reading checks form only: a region for an absent display or with
 * a negative extent still decodes, and fits has to be asked before it is used.
 */
#include "FramewrightCore/Geometry/CaptureRegion.h"

#include "FramewrightCore/Geometry/DisplayGeometry.h"
#include "FramewrightCore/Geometry/Rects.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

const QLatin1String displayIDKey("displayID");
const QLatin1String rectKey("rect");

std::optional<double> finiteNumber(const QJsonValue &value)
{
    // No coercion takes place: the string "2" is refused, not read as 2.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// A pair of numbers [a, b]; longer arrays are read by their first two elements.
std::optional<std::pair<double, double>> numberPair(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    if (array.size() < 2)
        return std::nullopt;
    const auto first = finiteNumber(array.at(0));
    const auto second = finiteNumber(array.at(1));
    if (!first || !second)
        return std::nullopt;
    return std::pair(*first, *second);
}

std::optional<std::uint32_t> displayIdentifier(const QJsonValue &value)
{
    const auto number = finiteNumber(value);
    // The range is tested before the cast, since converting an out-of-range double to an integer
    // is undefined. 2 passes; -1, 2.5 and 4294967296 do not.
    if (!number || *number < 0 || *number > 4294967295.0 || std::trunc(*number) != *number)
        return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

} // namespace

CaptureRegion::CaptureRegion(std::uint32_t id, const QRectF &area) : displayID(id), rect(Rects::standardized(area))
{ }

bool CaptureRegion::fits(const DisplayGeometry &display) const
{
    if (displayID != display.displayID || !Rects::isFinite(rect))
        return false;
    // A decoded rectangle can still have a negative extent, so a width of -40 fails here as a
    // width of 0 does.
    if (!(rect.width() > 0 && rect.height() > 0))
        return false;
    const QRectF bounds(0, 0, display.frame.width(), display.frame.height());
    return Rects::contains(bounds, rect);
}

std::optional<QByteArray> CaptureRegion::toJson() const
{
    // Qt would write null for an infinite or NaN number, which fromJson then refuses to read.
    if (!Rects::isFinite(rect))
        return std::nullopt;
    QJsonObject object;
    // A double holds each 32-bit integer exactly, so the identifier survives the round trip.
    object.insert(displayIDKey, double(displayID));
    object.insert(
        rectKey, QJsonArray { QJsonArray { rect.x(), rect.y() }, QJsonArray { rect.width(), rect.height() } });
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CaptureRegion> CaptureRegion::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto id = displayIdentifier(object.value(displayIDKey));
    if (!id)
        return std::nullopt;
    const QJsonValue rectValue = object.value(rectKey);
    if (!rectValue.isArray() || rectValue.toArray().size() < 2)
        return std::nullopt;
    const auto origin = numberPair(rectValue.toArray().at(0));
    const auto size = numberPair(rectValue.toArray().at(1));
    if (!origin || !size)
        return std::nullopt;
    // The fields are set one by one because the two-argument constructor would standardise the
    // rectangle: a stored width of -40 has to stay -40.
    CaptureRegion region;
    region.displayID = *id;
    region.rect = QRectF(origin->first, origin->second, size->first, size->second);
    return region;
}

bool operator==(const CaptureRegion &a, const CaptureRegion &b)
{
    return a.displayID == b.displayID && Rects::equal(a.rect, b.rect);
}
