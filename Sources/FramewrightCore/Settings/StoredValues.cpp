#include "FramewrightCore/Settings/StoredValues.h"

#include <cmath>
#include <limits>

namespace StoredValues {

namespace {

bool isSignedInteger(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedInteger(int type)
{
    switch (type) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isReal(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

} // namespace

std::optional<bool> boolean(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    const auto number = realNumber(value);
    if (number && (*number == 0.0 || *number == 1.0))
        return *number == 1.0;
    return std::nullopt;
}

std::optional<qint64> wholeNumber(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isSignedInteger(type))
        return value.toLongLong();
    if (isUnsignedInteger(type)) {
        const quint64 number = value.toULongLong();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (isReal(type)) {
        const double number = value.toDouble();
        // 2^63 is exact as a double; every double below it and at or above -2^63 fits.
        constexpr double limit = 9223372036854775808.0;
        if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit)
            return std::nullopt;
        return qint64(number);
    }
    return std::nullopt;
}

std::optional<double> realNumber(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isSignedInteger(type))
        return double(value.toLongLong());
    if (isUnsignedInteger(type))
        return double(value.toULongLong());
    if (isReal(type))
        return value.toDouble();
    return std::nullopt;
}

std::optional<QString> text(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<QByteArray> data(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

std::optional<QDateTime> date(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return std::nullopt;
}

void read(const QVariantMap &stored, const QString &key, bool &field)
{
    if (const auto value = boolean(stored.value(key)))
        field = *value;
}

} // namespace StoredValues
