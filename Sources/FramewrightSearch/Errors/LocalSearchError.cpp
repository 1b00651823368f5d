/*
 * Turns an error value into a fixed English sentence for the user through one switch. The message
 * for a missing engine is the one that uses the folder argument; the others ignore it.
 */
#include "FramewrightSearch/Errors/LocalSearchError.h"

#include <QDir>

namespace LocalSearchErrors {

QString message(LocalSearchError error, const QString &runtimeFolder)
{
    // There is no default branch, so a compiler that checks enum switches can point out an
    // enumerator added without a message.
    switch (error) {
    case LocalSearchError::download:
        return QStringLiteral("The image recognition download did not finish. Check your connection and try again.");
    case LocalSearchError::integrity:
        return QStringLiteral("The downloaded files could not be verified. Please download image recognition again.");
    case LocalSearchError::busy:
        return QStringLiteral("Image recognition is already busy.");
    case LocalSearchError::missingRuntime: {
        // We do not ship the engine, so the second sentence says where it has to go.
        const QString folder = runtimeFolder.isEmpty() ? QStringLiteral("the search runtime folder")
                                                       : QDir::toNativeSeparators(runtimeFolder);
        // On Windows a folder of C:/Tools/search is shown with backslashes; an empty one gives
        // "into the search runtime folder".
        return QStringLiteral("This copy of Lumatrope is missing its image recognition engine. "
                              "Please install llama-mtmd-cli into %1.")
            .arg(folder);
    }
    case LocalSearchError::recognition:
        return QStringLiteral("This image could not be recognised. You can try again or enter search words yourself.");
    case LocalSearchError::timeout:
        return QStringLiteral(
            "Recognition took too long on this computer. Try a smaller crop or enter search words yourself.");
    case LocalSearchError::outputLimit:
        return QStringLiteral("Recognition returned an unreadable result. Please try again.");
    case LocalSearchError::engine:
        return QStringLiteral("Image recognition stopped unexpectedly. Please try again.");
    }
    // Reached when the value is none of the enumerators, and gives an empty string.
    return {};
}

} // namespace LocalSearchErrors
