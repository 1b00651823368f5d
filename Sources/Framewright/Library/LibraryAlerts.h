#pragma once

#include "FramewrightCore/Library/LibraryStoreError.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// How the library speaks to the user: the failure alert, the notices of saved files and the file
// manager. Once the program is ending, failures are logged instead, since an alert would hold the end
// of the program until someone answered it. GUI thread only.
class LibraryAlerts : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The words of a store failure for the user.
    static QString describe(const LibraryStoreError &error);

    // Logs the failure and, unless the program is ending, alerts it.
    void fail(const QString &sentence, const std::optional<LibraryStoreError> &error = std::nullopt) const;
    void showSaved(const QString &path) const { Q_EMIT savedNoticeWanted(path); }
    void showSavedFiles(const QString &title, const QString &message, const QStringList &paths) const
    {
        Q_EMIT savedFilesNoticeWanted(title, message, paths);
    }
    void reveal(const QStringList &paths) const;
    void setEnding() { m_ending = true; }
    bool isEnding() const { return m_ending; }

Q_SIGNALS:
    // A modal warning "Lumatrope couldn't finish" with the informative text.
    void alertWanted(const QString &informativeText) const;
    // The notice of one saved file.
    void savedNoticeWanted(const QString &path) const;
    // A notice of saved files whose "Show" button reveals them.
    void savedFilesNoticeWanted(const QString &title, const QString &message, const QStringList &paths) const;
    // Selects the files in the file manager.
    void revealWanted(const QStringList &paths) const;

private:
    bool m_ending = false;
};
