#pragma once

#include <QString>

#include <optional>

// The application, and where known the window title, that a capture came from. Stored in every
// library record; shown by the history panel and the inspector; used to name captures by content.
struct CaptureApp
{
    QString name; // localised name of the owning application
    std::optional<QString> bundleID;
    std::optional<QString> windowTitle;

    CaptureApp() = default;
    // Keeps name and bundleID as given. The window title is trimmed and kept only when something is
    // left and it differs from the (untrimmed) name, compared exactly.
    explicit CaptureApp(const QString &name, const std::optional<QString> &bundleID = std::nullopt,
        const std::optional<QString> &windowTitle = std::nullopt);

    // Builds a value from its stored form, taking the values as they stand (no trimming, no
    // comparison with the name).
    static CaptureApp fromStoredValues(
        const QString &name, const std::optional<QString> &bundleID, const std::optional<QString> &windowTitle);

    // "Name" or "Name · Window title".
    QString summary() const;

    friend bool operator==(const CaptureApp &, const CaptureApp &) = default;
};
