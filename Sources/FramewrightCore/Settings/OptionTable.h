#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

// An option enumeration is stored under its raw value, a text or a whole number. Each one lists its
// cases in declaration order, with their raw values, by specialising OptionTable:
//
//     template<> struct OptionTable<Edge> {
//         using Raw = std::string_view;
//         static constexpr std::array<std::pair<Edge, Raw>, 2> entries{{{Edge::left, "left"}, …}};
//     };
//
// Raw values match exactly (case-sensitively); nothing else maps to a case.
template<typename Enum> struct OptionTable;

template<typename Enum>
concept Option = requires
{
    OptionTable<Enum>::entries;
};

template<typename Enum>
concept TextOption = Option<Enum> && std::same_as<typename OptionTable<Enum>::Raw, std::string_view>;

template<typename Enum>
concept NumberOption = Option<Enum> && std::same_as<typename OptionTable<Enum>::Raw, qint64>;

namespace Options {

template<Option Enum> QList<Enum> allCases()
{
    QList<Enum> cases;
    for (const auto &entry : OptionTable<Enum>::entries)
        cases.append(entry.first);
    return cases;
}

template<TextOption Enum> QString rawValue(Enum value)
{
    for (const auto &[option, raw] : OptionTable<Enum>::entries) {
        if (option == value)
            return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    return {};
}

template<NumberOption Enum> qint64 rawValue(Enum value)
{
    for (const auto &[option, raw] : OptionTable<Enum>::entries) {
        if (option == value)
            return raw;
    }
    return 0;
}

template<TextOption Enum> std::optional<Enum> fromRawValue(const QString &text)
{
    for (const auto &[option, raw] : OptionTable<Enum>::entries) {
        if (text == QLatin1String(raw.data(), qsizetype(raw.size())))
            return option;
    }
    return std::nullopt;
}

template<NumberOption Enum> std::optional<Enum> fromRawValue(qint64 number)
{
    for (const auto &[option, raw] : OptionTable<Enum>::entries) {
        if (number == raw)
            return option;
    }
    return std::nullopt;
}

// The raw value as the preferences store keeps it: a QString or a qint64.
template<Option Enum> QVariant storedForm(Enum value)
{
    return QVariant(rawValue(value));
}

} // namespace Options
