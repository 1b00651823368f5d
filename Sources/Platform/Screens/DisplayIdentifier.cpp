/*
 * Hashes a screen name; equal names give equal identifiers.
 */
#include "Platform/Screens/DisplayIdentifier.h"

#include <QByteArray>

quint32 displayIdentifier(const QString &outputName)
{
    quint32 hash = 2166136261u;
    for (const char byte : outputName.toUtf8()) {
        // Through quint8, so bytes above 127 do not sign-extend.
        hash ^= quint32(quint8(byte));
        hash *= 16777619u;
    }
    return hash;
}
