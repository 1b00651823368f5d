#pragma once

#include <QString>
#include <QtGlobal>

class QScreen;

// Display identifiers: a stable 32-bit value per connected output, the FNV-1a hash of its RandR
// output name (what QScreen::name() reports on X11), so that it survives a server restart.
namespace DisplayIdentity {

quint32 displayID(const QString &outputName);
quint32 displayID(const QScreen *screen);

} // namespace DisplayIdentity
