/*
 * Words the library's failures, logs them and passes requests on as signals, so that whoever is
 * connected does the showing. fail() joins its sentence with describe()'s words, and the log gets
 * them whether or not the alert follows.
 */
#include "Framewright/Library/LibraryAlerts.h"

#include "Platform/Log/SystemLog.h"

QString LibraryAlerts::describe(const LibraryStoreError &error)
{
    switch (error.kind) {
    case LibraryStoreError::Kind::unsupportedMediaExtension:
        return QStringLiteral("The operation couldn’t be completed.");
    case LibraryStoreError::Kind::damagedIndex:
        // The reader's own words say where the file went wrong.
        return QStringLiteral("The library’s index (history.json) is damaged. It was left as it is. %1.")
            .arg(error.message);
    case LibraryStoreError::Kind::notAnImage:
        return QStringLiteral("A recording is never replaced by a picture.");
    case LibraryStoreError::Kind::fileSystem:
    case LibraryStoreError::Kind::encoding:
        // These kinds use the error's own message, returned below the switch.
        break;
    }
    return error.message;
}

void LibraryAlerts::fail(const QString &sentence, const std::optional<LibraryStoreError> &error) const
{
    const QString text = error ? sentence + QStringLiteral("\n\n") + describe(*error) : sentence;
    // The replacement works on a copy: the log gets one line while the alert keeps its paragraphs.
    SystemLog::warning(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    if (!m_ending)
        Q_EMIT alertWanted(text);
}

void LibraryAlerts::reveal(const QStringList &paths) const
{
    if (!paths.isEmpty())
        Q_EMIT revealWanted(paths);
}
