/*
 * Hashes an output's name into its display identifier.
 */
#include "Platform/Desktop/DisplayIdentity.h"

#include <QScreen>

namespace DisplayIdentity {

quint32 displayID(const QString &outputName)
{
    quint32 hash = 2166136261u;
    for (const char byte : outputName.toUtf8()) {
        // Without the cast, a signed char above 127 would also flip the upper 24 bits.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

quint32 displayID(const QScreen *screen)
{
    return screen ? displayID(screen->name()) : 0;
}

} // namespace DisplayIdentity
