#pragma once

#include "Framewright/Capture/CardDisplayChoice.h"
#include "Framewright/Capture/RecordingMediaProbe.h"
#include "Framewright/Services/LibraryCopying.h"
#include "Framewright/Services/LibraryExporting.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryRecords.h"
#include "Framewright/Services/LibraryStoring.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Library/LibraryStoreError.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;
class QuickAccessPresenter;

// Takes a finished recording into the library and runs the after-capture actions of recordings:
// stores the file, names it by its content when asked, copies it, saves it to the export folder,
// opens it in the media viewer or shows its card (which always slides in), and answers whether the
// library took the file. The card is a recording card, so that it plays the recording and never
// hands its first frame to the image editor. Recordings are never pinned; a copy shows no notice.
// GUI thread.
class RecordingDelivery : public QObject
{
    Q_OBJECT

public:
    // What delivery uses of the library: moving the movie in, naming it, and the card's saves and copies.
    using Library = LibraryFacets<LibraryRecords, LibraryStoring, LibraryExporting, LibraryCopying>;

    // The probe is shared because its reads run on workers that may outlast the delivery; without a
    // probe nothing is read (no card, no recognised title), and without a choice a card goes to the
    // region's own display.
    RecordingDelivery(std::shared_ptr<const RecordingMediaProbe> media, CardDisplayChoice *displays, Library library,
        QuickAccessPresenter &quickAccess, const PreferencesStore &preferences, QObject *parent = nullptr);

    // Delivers the file, which moves into the library; `answer` receives whether the library holds it,
    // once, on this thread. A file the library refused is where it was.
    void deliver(const QString &recording, const CaptureRegion &region, const std::optional<CaptureApp> &app,
        const QDateTime &createdAt, std::function<void(bool)> answer);

    // The pixel size the card's first frame is decoded at for a card of that width in points.
    static int thumbnailPixels(double cardWidth);

Q_SIGNALS:
    // Wants a modal warning alert.
    void alert(const QString &message, const QString &informativeText);
    // The recording was saved to the export folder, at `path`, with no card to say so.
    void savedToExportFolder(const QString &path);
    // The recording should open in the media viewer.
    void openRequested(const LibraryItem &item);

private:
    void stored(const LibraryResult<LibraryItem> &added, const CaptureRegion &region,
        const std::optional<CaptureApp> &app, bool byContent, std::function<void(bool)> answer);
    void afterNaming(
        const std::optional<LibraryItem> &item, const CaptureRegion &region, std::function<void(bool)> answer);
    void afterSaving(const LibraryItem &item, const CaptureRegion &region, const std::optional<QString> &saved,
        std::function<void(bool)> answer);
    void showCard(const LibraryItem &item, const CaptureRegion &region, const std::optional<QString> &saved);

    std::shared_ptr<const RecordingMediaProbe> m_media;
    CardDisplayChoice *m_displays;
    LibraryRecords &m_records;
    LibraryStoring &m_storing;
    LibraryExporting &m_exporting;
    LibraryCopying &m_copying;
    QuickAccessPresenter &m_quickAccess;
    const PreferencesStore &m_preferences;
};
