#pragma once

#include "Framewright/Capture/CaptureAppQueries.h"
#include "Framewright/Capture/DisplayPlaces.h"
#include "Framewright/Services/LibraryCopying.h"
#include "Framewright/Services/LibraryEditing.h"
#include "Framewright/Services/LibraryExporting.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryPresenting.h"
#include "Framewright/Services/LibraryStoring.h"
#include "Framewright/Services/LibraryText.h"
#include "Framewright/Services/SelectionMode.h"
#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;
class PreviousCaptureArea;
class QuickAccessPresenter;

// Where every still capture ends: the shutter sound, the application the capture shows, the screenshot
// processing at the display's scale, the capture stored in the library, and then what the mode asks
// for: the text read and copied, the image pinned, or the after-capture actions (copy, save to the
// export folder, pin, open in the editor or a quick-access card, and the notices). GUI thread.
class ScreenshotDelivery : public QObject
{
    Q_OBJECT

public:
    // What delivery uses of the library: storing the picture, and the after-capture actions on it.
    using Library = LibraryFacets<LibraryStoring, LibraryExporting, LibraryCopying, LibraryText, LibraryEditing,
        LibraryPresenting>;

    // What the delivery asks of its surroundings; each may be missing: no application is looked up,
    // every card slides in on display 0 at scale 1, no card is shown.
    struct Parts
    {
        CaptureAppQueries *apps = nullptr;
        DisplayPlaces *displays = nullptr;
        QuickAccessPresenter *quickAccess = nullptr;
    };

    ScreenshotDelivery(Parts parts, Library library, PreviousCaptureArea &previousArea,
        const PreferencesStore &preferences, QObject *parent = nullptr);

    // An area is being chosen for a capture of this mode: what its ending needs is readied meanwhile.
    void expect(SelectionMode mode);

    // Takes the finished image; returns at once, the library work continues on the event loop.
    void deliver(const QImage &image, SelectionMode mode, LibraryCaptureSource source,
        const std::optional<CaptureRegion> &region, const std::optional<CaptureApp> &app,
        const std::optional<AfterCaptureSettings> &after);

    // The card of a delivered capture, after the shutter flight when the capture still matches the
    // area it came from on a connected display, else sliding in.
    void showQuickAccess(const QImage &image, const std::optional<LibraryItem> &item,
        const std::optional<QString> &status, const std::optional<CaptureRegion> &region);

    // The region's size matches the image's shape within 2 %.
    static bool isShown(const CaptureRegion &region, const QImage &image);

Q_SIGNALS:
    // Everything this delivery had to do is done (tests).
    void finished();
    // The picture is on disk: the shutter may sound.
    void shutter();
    void notice(const QString &title, const QString &message, const QString &symbol);
    // The capture was saved to the export folder, at `path`, with no card to say so.
    void savedToExportFolder(const QString &path);
    // A text capture is coming: what reading text needs may load meanwhile.
    void textReadingExpected();

private:
    // A text capture's two answers, which come in either order: the text read and the library's record.
    struct TextEnding
    {
        std::optional<QString> text;
        std::optional<std::optional<LibraryItem>> item; // set once the store has answered
        // Keeps the background reader from reading the stored picture a second time meanwhile; goes
        // once the text is stored, or the delivery is.
        std::shared_ptr<TextReadingClaim> claim;
    };

    void afterStoring(const QImage &image, SelectionMode mode, const std::optional<CaptureRegion> &region,
        const std::optional<AfterCaptureSettings> &after, const LibraryStoring::SavedCapture &saved,
        const QDateTime &createdAt, bool copied, const std::shared_ptr<TextEnding> &textEnding);
    void afterExport(const QImage &image, const std::optional<CaptureRegion> &region,
        const AfterCaptureSettings &actions, const std::optional<LibraryItem> &item,
        const std::optional<QString> &saved);
    void readText(const QImage &image, const std::shared_ptr<TextEnding> &ending);
    void storeText(const std::shared_ptr<TextEnding> &ending);

    Parts m_parts;
    LibraryStoring &m_storing;
    LibraryExporting &m_exporting;
    LibraryCopying &m_copying;
    LibraryText &m_text;
    LibraryEditing &m_editing;
    LibraryPresenting &m_presenting;
    PreviousCaptureArea &m_previousArea;
    const PreferencesStore &m_preferences;
};
