#include "Framewright/Capture/RecordingDelivery.h"

#include "Framewright/Capture/QuickAccessPresenter.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "FramewrightCore/Naming/CaptureFileName.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/AfterCaptureSettings.h"
#include "FramewrightCore/Settings/GeneralSettings.h"
#include "FramewrightCore/Settings/QuickAccessSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <cmath>
#include <utility>

RecordingDelivery::RecordingDelivery(std::shared_ptr<const RecordingMediaProbe> media, CardDisplayChoice *displays,
    Library library, QuickAccessPresenter &quickAccess, const PreferencesStore &preferences, QObject *parent)
    : QObject(parent)
    , m_media(std::move(media))
    , m_displays(displays)
    , m_records(library)
    , m_storing(library)
    , m_exporting(library)
    , m_copying(library)
    , m_quickAccess(quickAccess)
    , m_preferences(preferences)
{ }

int RecordingDelivery::thumbnailPixels(double cardWidth)
{
    return std::min(2048, 128 * int(std::ceil(2 * cardWidth / 128)));
}

void RecordingDelivery::deliver(const QString &recording, const CaptureRegion &region,
    const std::optional<CaptureApp> &app, const QDateTime &createdAt, std::function<void(bool)> answer)
{
    const bool byContent = GeneralSettings(m_preferences.completeView()).namesByContent;
    QPointer<RecordingDelivery> self(this);
    // The file moves into the library on the library's writer: a long take is never copied while the
    // windows wait. A file the library refuses stays with the take, which keeps it.
    m_storing.addMediaFileInBackground(recording, LibraryCaptureSource::recording, app, createdAt,
        [self, region, app, byContent, answer](const LibraryResult<LibraryItem> &added) {
            if (!self) {
                answer(bool(added));
                return;
            }
            self->stored(added, region, app, byContent, answer);
        });
}

void RecordingDelivery::stored(const LibraryResult<LibraryItem> &added, const CaptureRegion &region,
    const std::optional<CaptureApp> &app, bool byContent, std::function<void(bool)> answer)
{
    if (!added) {
        Q_EMIT alert(QStringLiteral("Lumatrope couldn't finish"),
            QStringLiteral("Lumatrope could not add this recording to the library.\n\n") + added.error().message);
        answer(false);
        return;
    }
    const LibraryItem item = added.value();
    if (!byContent) {
        afterNaming(item, region, std::move(answer));
        return;
    }
    // The library answers on its own writer's watch, which may outlive this delivery.
    const auto named = [self = QPointer(this), region, answer](const std::optional<LibraryItem> &found) {
        if (self)
            self->afterNaming(found, region, answer);
        else
            answer(true);
    };
    if (CaptureFileName::windowTitle(app) || !m_media) {
        m_storing.finishNaming(item, {}, named);
        return;
    }
    // The text is read from the library's file, where the take now lies.
    whenReady(m_media->mediaTitleLines(m_records.filePath(item)), this,
        [this, item, named](const QStringList &lines) { m_storing.finishNaming(item, lines, named); });
}

void RecordingDelivery::afterNaming(
    const std::optional<LibraryItem> &named, const CaptureRegion &region, std::function<void(bool)> answer)
{
    // A record that went while it was named was the library's all the same: the take has nothing left
    // to keep.
    if (!named) {
        answer(true);
        return;
    }
    const LibraryItem item = *named;
    const AfterCaptureSettings after(CaptureKind::recording, m_preferences.completeView());
    if (after.copy)
        m_copying.copy(item);
    if (!after.save) {
        afterSaving(item, region, std::nullopt, std::move(answer));
        return;
    }
    // The copy into the export folder runs on the library's writer, as the move did.
    QPointer<RecordingDelivery> self(this);
    m_exporting.exportFileInBackground(item, false, [self, item, region, answer](const std::optional<QString> &saved) {
        if (self)
            self->afterSaving(item, region, saved, answer);
        else
            answer(true);
    });
}

void RecordingDelivery::afterSaving(const LibraryItem &item, const CaptureRegion &region,
    const std::optional<QString> &saved, std::function<void(bool)> answer)
{
    const AfterCaptureSettings after(CaptureKind::recording, m_preferences.completeView());
    if (after.open) {
        Q_EMIT openRequested(item);
    } else if (after.quickAccess) {
        showCard(item, region, saved);
    }
    if (saved && (after.open || !after.quickAccess))
        Q_EMIT savedToExportFolder(*saved);
    answer(true);
}

void RecordingDelivery::showCard(
    const LibraryItem &stored, const CaptureRegion &region, const std::optional<QString> &saved)
{
    std::optional<QString> status;
    if (saved)
        status = QStringLiteral("Saved to ") + QFileInfo(*saved).dir().dirName();
    const quint32 display = m_displays ? m_displays->cardDisplay(region) : region.displayID;
    const LibraryItem item = m_records.current(stored).value_or(stored);
    const QString media = m_records.filePath(item);
    const QuickAccessLayout layout(QuickAccessSettings(m_preferences.completeView()).size);
    const int pixels = thumbnailPixels(layout.width);
    if (!m_media || media.isEmpty())
        return;
    const auto read = [probe = m_media, media, pixels, kind = item.kind] {
        return std::pair<QImage, std::optional<double>>(probe->firstFrame(media, pixels), probe->duration(media, kind));
    };
    whenReady(QtConcurrent::run(read), this,
        [this, item, status, display](const std::pair<QImage, std::optional<double>> &facts) {
            // A recording whose first frame cannot be decoded gets no card, silently.
            if (facts.first.isNull())
                return;
            PresentedRecording card;
            card.item = item;
            card.firstFrame = facts.first;
            card.duration = facts.second.value_or(0);
            card.status = status;
            m_quickAccess.showRecording(card, display);
        });
}
