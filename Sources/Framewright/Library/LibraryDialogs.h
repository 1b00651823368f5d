#pragma once

#include "FramewrightCore/Imaging/ImageFormat.h"

#include <QString>

#include <optional>
#include <utility>

// The questions the library puts to the user: which file to open, where to save and what to call a
// capture. Each answers nothing (or an empty path) when the user cancels. GUI thread only.
class LibraryDialogs
{
public:
    virtual ~LibraryDialogs() = default;

    // An image or movie file to open.
    virtual QString chooseFile() = 0;
    // The Save As panel: the chosen path and format.
    virtual std::optional<std::pair<QString, SaveAsFormat>> chooseImageDestination(
        const QString &folder, const QString &baseName, SaveAsFormat format)
        = 0;
    // A plain save panel in the folder with the name filled in.
    virtual QString chooseDestination(const QString &folder, const QString &name) = 0;
    // A capture's new name, starting from the stem.
    virtual std::optional<QString> askForName(const QString &stem) = 0;
};
