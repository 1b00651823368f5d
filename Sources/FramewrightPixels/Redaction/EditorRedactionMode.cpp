/*
 * Ties each redaction mode to its menu position, its stored integer and its translated title. An
 * unknown integer is reported as absent by fromRawValue, whereas fromStoredValue turns it into
 * solid, so restoring a remembered choice always yields a mode.
 */
#include "FramewrightPixels/Redaction/EditorRedactionMode.h"

#include <QCoreApplication>

namespace EditorRedactionModes {

const QList<EditorRedactionMode> &allCases()
{
    static const QList<EditorRedactionMode> cases {
        EditorRedactionMode::solid,
        EditorRedactionMode::pixelate,
        EditorRedactionMode::blur,
    };
    return cases;
}

std::optional<EditorRedactionMode> fromRawValue(qint64 raw)
{
    switch (raw) {
    case 0:
        return EditorRedactionMode::pixelate;
    case 1:
        return EditorRedactionMode::blur;
    case 2:
        return EditorRedactionMode::solid;
    default:
        return std::nullopt;
    }
}

int rawValue(EditorRedactionMode mode)
{
    return int(mode);
}

EditorRedactionMode fromStoredValue(std::optional<qint64> stored)
{
    // Dereferencing is valid because fromRawValue has a case for both 0 and 1. A stored 2 reaches
    // solid through the fallback below, just as 7 or no value does.
    if (stored && (*stored == 0 || *stored == 1))
        return *fromRawValue(*stored);
    return EditorRedactionMode::solid;
}

QString title(EditorRedactionMode mode)
{
    switch (mode) {
    case EditorRedactionMode::solid:
        return QCoreApplication::translate("EditorRedactionMode", "Solid");
    case EditorRedactionMode::pixelate:
        return QCoreApplication::translate("EditorRedactionMode", "Pixelate (not secure)");
    case EditorRedactionMode::blur:
        return QCoreApplication::translate("EditorRedactionMode", "Blur (not secure)");
    }
    return {};
}

} // namespace EditorRedactionModes
