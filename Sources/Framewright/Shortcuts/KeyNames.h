#pragma once

#include <QString>

#include <optional>

// The names of keys that have no printable character of their own, as this desktop writes them.
namespace KeyNames {

std::optional<QString> specialKeyName(int keyCode);

// The character the key types without modifiers; nothing for keys that type none.
std::optional<QString> character(int keyCode);

} // namespace KeyNames
