#pragma once

#include "Platform/Recording/CaptureDevices.h"

#include <QString>

#include <optional>

namespace AllowedMicrophone {

// The microphone a take records from, as the system answers: none unless the microphone permission
// holds; then the stored choice, the default or the first microphone that is there.
std::optional<CaptureDevice> find(const std::optional<QString> &id);

} // namespace AllowedMicrophone
