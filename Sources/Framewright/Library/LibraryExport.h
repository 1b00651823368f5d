#pragma once

#include "Framewright/Services/LibraryExporting.h"

#include <QObject>

#include <functional>
#include <optional>

class LibraryAlerts;
class LibraryDialogs;
class LibraryStoreQueue;
class PreferencesStore;

// Writes captures out of the library: into the export folder under their human names, or where the
// user chooses. Encoding and copying run on the library's writer, after every change queued before
// them, so that the record read names the file that is copied; only the choice and the answer are
// on the GUI thread.
class LibraryExport : public QObject, public LibraryExporting
{
    Q_OBJECT

public:
    // Without dialogs, every choice is cancelled.
    LibraryExport(LibraryStoreQueue &queue, const LibraryAlerts &alerts, const PreferencesStore &preferences,
        LibraryDialogs *dialogs, QObject *parent = nullptr);

    QString exportDirectory() const override;
    ImageFormat screenshotFormat() const override;
    QString exportName(const std::optional<LibraryItem> &item, const QString &extension, bool edited) const override;
    void exportImageInBackground(const QImage &image, const QByteArray &png, const QDateTime &createdAt,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done) override;
    void exportFileInBackground(
        const LibraryItem &item, bool announce, std::function<void(std::optional<QString>)> done) override;
    void exportBatchInBackground(QList<ExportJob> jobs, std::function<void(const ExportResults &)> done) override;
    void askToSave(const QImage &image, const QDateTime &createdAt, qreal pixelsPerPoint,
        const std::optional<LibraryItem> &item, std::function<void(std::optional<QString>)> done = {}) override;
    // The target is replaced only by a complete copy; choosing the stored file itself changes nothing.
    void askToSave(const LibraryItem &item, std::function<void(std::optional<QString>)> done = {}) override;

private:
    LibraryStoreQueue &m_queue;
    const LibraryAlerts &m_alerts;
    const PreferencesStore &m_preferences;
    LibraryDialogs *m_dialogs;
};
