#include "Framewright/Library/RecoveredCaptures.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Library/RecoveredTakes.h"
#include "Framewright/Library/SafekeptCaptures.h"
#include "Framewright/Library/UnsavedCaptures.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Paths/Paths.h"

namespace RecoveredCaptures {

QStringList collect(LibraryHistoryStore store)
{
    const QString libraryRoot = store.rootPath();
    LibraryLeftovers leftovers = store.sweepLeftovers();
    // Captures whose shutter had sounded when the program ended, before the library held them.
    const SafekeptCaptures::Recovery kept
        = SafekeptCaptures::recover(SafekeptCaptures::folder(), leftovers.recoveredFolder, leftovers.recovered);
    if (!kept.error.isEmpty())
        SystemLog::warning(QStringLiteral("Lumatrope could not recover an unsaved capture: %1").arg(kept.error));
    leftovers.recovered += kept.recovered;
    if (leftovers.temporaryIndexFilesRemoved > 0)
        SystemLog::info(QStringLiteral("Removed %1 unfinished index file(s) from %2")
                            .arg(leftovers.temporaryIndexFilesRemoved)
                            .arg(libraryRoot));
    if (!leftovers.error.isEmpty())
        SystemLog::warning(QStringLiteral("Lumatrope could not look for unfinished captures: %1").arg(leftovers.error));
    // Takes that never ended left their movies in the private temporary folder.
    const RecoveredTakes::Swept takes
        = RecoveredTakes::sweep(Paths::privateTemporaryFolder(), leftovers.recoveredFolder);
    if (!takes.removed.isEmpty())
        SystemLog::info(QStringLiteral("Removed %1 unfinished recording(s) that held no frame: %2")
                            .arg(takes.removed.size())
                            .arg(takes.removed.join(QStringLiteral(", "))));
    for (const QString &error : takes.errors)
        SystemLog::warning(QStringLiteral("Lumatrope could not keep an unfinished recording: %1").arg(error));
    leftovers.recovered += takes.recovered;
    if (!leftovers.returned.isEmpty())
        SystemLog::info(QStringLiteral("%1 capture(s) restored from the trash are in the library again")
                            .arg(leftovers.returned.size()));
    // Pictures an earlier run could not store go into the library now that it takes them.
    const UnsavedCaptures::Returned unsaved = UnsavedCaptures::bringBack(store);
    if (unsaved.added > 0)
        SystemLog::info(QStringLiteral("%1 unsaved capture(s) are in the library now").arg(unsaved.added));
    for (const QString &error : unsaved.errors)
        SystemLog::warning(QStringLiteral("An unsaved capture stays in %1: %2").arg(UnsavedCaptures::folder(), error));
    if (!leftovers.recovered.isEmpty())
        SystemLog::warning(QStringLiteral("Lumatrope kept %1 capture(s) that the library did not list in %2: %3")
                               .arg(leftovers.recovered.size())
                               .arg(leftovers.recoveredFolder, leftovers.recovered.join(QStringLiteral(", "))));
    return leftovers.recovered;
}

void announce(const QStringList &recovered, Notices &notices)
{
    if (recovered.isEmpty())
        return;
    const QString message = recovered.size() == 1
        ? QStringLiteral("A capture that was not saved completely is kept in “Recovered” in the library.")
        : QStringLiteral("%1 captures that were not saved completely are kept in “Recovered” in the library.")
              .arg(recovered.size());
    const QString shown = recovered.first();
    // Found at a start, often a login's, when no window of ours is there to be looked at.
    notices.showMissable(QStringLiteral("Captures recovered"), message, QStringLiteral("folder"),
        QStringLiteral("Show in Folder"), [shown] { FileManagerReveal::reveal(shown); });
}

} // namespace RecoveredCaptures
