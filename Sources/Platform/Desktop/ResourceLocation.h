#pragma once

#include <QString>

// Where the bundled resources lie: share/lumatrope beside the executable's bin/ folder, in an
// install as in the build tree.
namespace ResourceLocation {

QString resourceFolder();

// The path of a resource inside that folder ("Sounds/Shutter.wav"); the file may not exist.
QString path(const QString &relativePath);

} // namespace ResourceLocation
