#pragma once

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

    struct Environment
    {
        // Modal warning alert.
        std::function<void(const QString &message, const QString &informativeText)> alert;
        std::function<void(const QString &path)> showSaved;
        // Lines of text in a movie or GIF, within the recogniser's bound.
        std::function<QFuture<QStringList>(const QString &path)> titleLines;
        // The first frame scaled to fit maxPixelSize; blocking, called away from the GUI thread.
        std::function<QImage(const QString &path, int maxPixelSize)> firstFrame;
        // The length in seconds of a movie or GIF, none when it cannot be read; blocking, called away
        // from the GUI thread.
        std::function<std::optional<double>(const QString &path, LibraryMediaKind kind)> duration;
        // The display a card of the region goes to: the region's own when connected, else the one
        // under the pointer.
        std::function<quint32(const CaptureRegion &)> cardDisplay;
        std::function<void(const LibraryItem &)> openMedia;
    };

    RecordingDelivery(Environment environment, Library library, QuickAccessPresenter &quickAccess,
        const PreferencesStore &preferences, QObject *parent = nullptr);

    // Delivers the file, which moves into the library; `answer` receives whether the library holds it,
    // once, on this thread. A file the library refused is where it was.
    void deliver(const QString &recording, const CaptureRegion &region, const std::optional<CaptureApp> &app,
        const QDateTime &createdAt, std::function<void(bool)> answer);

    // The pixel size the card's first frame is decoded at for a card of that width in points.
    static int thumbnailPixels(double cardWidth);

private:
    void stored(const LibraryResult<LibraryItem> &added, const CaptureRegion &region,
        const std::optional<CaptureApp> &app, bool byContent, std::function<void(bool)> answer);
    void afterNaming(
        const std::optional<LibraryItem> &item, const CaptureRegion &region, std::function<void(bool)> answer);
    void afterSaving(const LibraryItem &item, const CaptureRegion &region, const std::optional<QString> &saved,
        std::function<void(bool)> answer);
    void showCard(const LibraryItem &item, const CaptureRegion &region, const std::optional<QString> &saved);

    Environment m_environment;
    LibraryRecords &m_records;
    LibraryStoring &m_storing;
    LibraryExporting &m_exporting;
    LibraryCopying &m_copying;
    QuickAccessPresenter &m_quickAccess;
    const PreferencesStore &m_preferences;
};
