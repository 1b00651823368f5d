#pragma once

#include "FramewrightCore/Library/LibraryStoreError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How the library speaks to the user: the failure alert, the notices of saved files and the file
// manager. Once the program is ending, failures are logged instead, since an alert would hold the end
// of the program until someone answered it. GUI thread only.
class LibraryAlerts
{
public:
    struct Environment
    {
        // A modal warning "Lumatrope couldn't finish" with the informative text.
        std::function<void(const QString &informativeText)> alert;
        std::function<void(const QString &title, const QString &message, const QString &symbol)> notice;
        // The notice of one saved file.
        std::function<void(const QString &path)> showSaved;
        // A notice of saved files whose "Show" button reveals them.
        std::function<void(const QString &title, const QString &message, const QStringList &paths)> showSavedFiles;
        // Selects the files in the file manager. Without it FileManagerReveal does.
        std::function<void(const QStringList &paths)> reveal;
    };

    explicit LibraryAlerts(Environment environment) : m_environment(std::move(environment)) { }

    // The words of a store failure for the user.
    static QString describe(const LibraryStoreError &error);

    // Logs the failure and, unless the program is ending, alerts it.
    void fail(const QString &sentence, const std::optional<LibraryStoreError> &error = std::nullopt) const;
    void showSaved(const QString &path) const;
    void showSavedFiles(const QString &title, const QString &message, const QStringList &paths) const;
    void reveal(const QStringList &paths) const;
    void setEnding() { m_ending = true; }
    bool isEnding() const { return m_ending; }

private:
    Environment m_environment;
    bool m_ending = false;
};
