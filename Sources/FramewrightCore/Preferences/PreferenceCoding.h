#pragma once

#include <QJsonValue>
#include <QVariant>

#include <optional>

// The typed form of a preference value on disk. JSON alone cannot tell an integer from a real or text
// from data, and the settings readers depend on the stored type, so each value carries its type:
// {"bool": true}, {"integer": 3}, {"real": 0.5}, {"text": "…"}, {"data": "<base64>"}, {"date": "<ISO 8601>"},
// {"array": [ … ]}, {"dictionary": { … }}.
namespace PreferenceCoding {

// Brings a value into the store's canonical form (integers as qint64, reals as double, lists as
// QVariantList, maps as QVariantMap); nullopt for a type the store cannot keep.
std::optional<QVariant> normalized(const QVariant &value);

QJsonValue encode(const QVariant &normalizedValue);
std::optional<QVariant> decode(const QJsonValue &json);

} // namespace PreferenceCoding
