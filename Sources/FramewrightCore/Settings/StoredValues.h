#pragma once

#include "FramewrightCore/Settings/OptionTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Reading a stored preference by the kind it was stored as. Nothing is converted through text: a
// Boolean stored as text is not a Boolean, and a number stored as text is not a number. Booleans and
// numbers convert into each other only exactly (0 and 1).
namespace StoredValues {

// A Boolean, or a number that is exactly 0 or 1.
std::optional<bool> boolean(const QVariant &value);
// A number with a whole value inside the 64-bit range; a Boolean counts as 0 or 1.
std::optional<qint64> wholeNumber(const QVariant &value);
// Any number as a real number; a Boolean counts as 0 or 1.
std::optional<double> realNumber(const QVariant &value);
// Text only (not data).
std::optional<QString> text(const QVariant &value);
// Data only (not text).
std::optional<QByteArray> data(const QVariant &value);
// A valid date only.
std::optional<QDateTime> date(const QVariant &value);

// The case whose raw value the stored value holds, by the kind of the raw values.
template<Option Enum> std::optional<Enum> option(const QVariant &value)
{
    if constexpr (TextOption<Enum>) {
        if (const auto stored = text(value))
            return Options::fromRawValue<Enum>(*stored);
    } else {
        if (const auto stored = wholeNumber(value))
            return Options::fromRawValue<Enum>(*stored);
    }
    return std::nullopt;
}

// Replace the field only when the key holds a usable value; otherwise the field keeps what it had.
void read(const QVariantMap &stored, const QString &key, bool &field);

template<Option Enum> void read(const QVariantMap &stored, const QString &key, Enum &field)
{
    if (const auto value = option<Enum>(stored.value(key)))
        field = *value;
}

} // namespace StoredValues
