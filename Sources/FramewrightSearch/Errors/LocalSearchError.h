#pragma once

#include <QString>

// The failures of local image recognition: the model download, its check, and the runs of the outside
// program. Each has a message for the user; cancellation is not among them (callers show nothing for it).
enum class LocalSearchError {
    download,
    integrity,
    busy,
    missingRuntime,
    recognition,
    timeout,
    outputLimit,
    engine,
};

namespace LocalSearchErrors {

// The message shown for an error. `runtimeFolder` is the folder the recognition program is looked for
// in; the missing-program message names it so the user knows where to install it.
QString message(LocalSearchError error, const QString &runtimeFolder = {});

} // namespace LocalSearchErrors
