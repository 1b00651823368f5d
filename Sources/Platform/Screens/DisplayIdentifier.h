#pragma once

#include <QString>

// A display's identifier: the 32-bit FNV-1a hash of the UTF-8 bytes of its RandR output (or monitor) name,
// so that it names the same output across restarts of the X server.
quint32 displayIdentifier(const QString &outputName);
