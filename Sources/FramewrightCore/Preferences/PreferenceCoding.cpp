#include "FramewrightCore/Preferences/PreferenceCoding.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace PreferenceCoding {

namespace {

constexpr qint64 largestExactJsonInteger = (qint64(1) << 53);

QJsonObject tagged(const char *tag, const QJsonValue &value)
{
    return QJsonObject { { QLatin1String(tag), value } };
}

} // namespace

std::optional<QVariant> normalized(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return QVariant(value.toDouble());
    case QMetaType::QString:
        return QVariant(value.toString());
    case QMetaType::QByteArray:
        return QVariant(value.toByteArray());
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? std::optional<QVariant>(value) : std::nullopt;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &element : value.toList()) {
            const auto normal = normalized(element);
            if (!normal)
                return std::nullopt;
            list.append(*normal);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            const auto normal = normalized(it.value());
            if (!normal)
                return std::nullopt;
            map.insert(it.key(), *normal);
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

QJsonValue encode(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return tagged("bool", value.toBool());
    case QMetaType::LongLong: {
        const qint64 integer = value.toLongLong();
        if (integer > -largestExactJsonInteger && integer < largestExactJsonInteger)
            return tagged("integer", integer);
        return tagged("integer", QString::number(integer));
    }
    case QMetaType::Double: {
        const double real = value.toDouble();
        if (std::isfinite(real))
            return tagged("real", real);
        return tagged("real",
            std::isnan(real) ? QStringLiteral("nan")
                : real > 0   ? QStringLiteral("inf")
                             : QStringLiteral("-inf"));
    }
    case QMetaType::QString:
        return tagged("text", value.toString());
    case QMetaType::QByteArray:
        return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        return tagged("date", value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(encode(element));
        return tagged("array", array);
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), encode(it.value()));
        return tagged("dictionary", object);
    }
    default:
        return QJsonValue::Undefined;
    }
}

std::optional<QVariant> decode(const QJsonValue &json)
{
    if (!json.isObject() || json.toObject().size() != 1)
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QString tag = object.begin().key();
    const QJsonValue inner = object.begin().value();

    if (tag == QLatin1String("bool") && inner.isBool())
        return QVariant(inner.toBool());
    if (tag == QLatin1String("integer")) {
        if (inner.isDouble()) {
            const double number = inner.toDouble();
            if (number != std::floor(number) || std::fabs(number) >= double(largestExactJsonInteger))
                return std::nullopt;
            return QVariant(qint64(number));
        }
        if (inner.isString()) {
            bool ok = false;
            const qint64 integer = inner.toString().toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(integer)) : std::nullopt;
        }
        return std::nullopt;
    }
    if (tag == QLatin1String("real")) {
        if (inner.isDouble())
            return QVariant(inner.toDouble());
        const QString text = inner.toString();
        if (text == QLatin1String("nan"))
            return QVariant(std::nan(""));
        if (text == QLatin1String("inf"))
            return QVariant(HUGE_VAL);
        if (text == QLatin1String("-inf"))
            return QVariant(-HUGE_VAL);
        return std::nullopt;
    }
    if (tag == QLatin1String("text") && inner.isString())
        return QVariant(inner.toString());
    if (tag == QLatin1String("data") && inner.isString()) {
        const auto decoded
            = QByteArray::fromBase64Encoding(inner.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }
    if (tag == QLatin1String("date") && inner.isString()) {
        const QDateTime date = QDateTime::fromString(inner.toString(), Qt::ISODateWithMs);
        return date.isValid() ? std::optional<QVariant>(QVariant(date)) : std::nullopt;
    }
    if (tag == QLatin1String("array") && inner.isArray()) {
        QVariantList list;
        for (const QJsonValue &element : inner.toArray()) {
            const auto value = decode(element);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }
    if (tag == QLatin1String("dictionary") && inner.isObject()) {
        QVariantMap map;
        const QJsonObject members = inner.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            const auto value = decode(it.value());
            if (!value)
                return std::nullopt;
            map.insert(it.key(), *value);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

} // namespace PreferenceCoding
