#include "Framewright/Capture/RecordingDelivery.h"

#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Services/LibraryController.h"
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

RecordingDelivery::RecordingDelivery(Environment environment, LibraryController &library,
    QuickAccessPresenter &quickAccess, const PreferencesStore &preferences, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_library(library)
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
    const LibraryResult<LibraryItem> added
        = m_library.addMediaFile(recording, LibraryCaptureSource::recording, app, createdAt);
    if (!added) {
        if (m_environment.alert)
            m_environment.alert(QStringLiteral("Lumatrope couldn't finish"),
                QStringLiteral("Lumatrope could not add this recording to the library.\n\n") + added.error().message);
        answer(false);
        return;
    }
    const LibraryItem item = added.value();
    if (!byContent) {
        afterNaming(item, region, std::move(answer));
        return;
    }
    if (CaptureFileName::windowTitle(app) || !m_environment.titleLines) {
        afterNaming(m_library.finishNaming(item, {}), region, std::move(answer));
        return;
    }
    // The temporary file is read here; the take keeps it until the answer comes.
    QPointer<RecordingDelivery> self(this);
    whenReady(m_environment.titleLines(recording), this, [self, item, region, answer](const QStringList &lines) {
        if (!self) {
            answer(false);
            return;
        }
        self->afterNaming(self->m_library.finishNaming(item, lines), region, answer);
    });
}

void RecordingDelivery::afterNaming(
    const std::optional<LibraryItem> &named, const CaptureRegion &region, std::function<void(bool)> answer)
{
    if (!named) {
        answer(false);
        return;
    }
    const LibraryItem &item = *named;
    const AfterCaptureSettings after(CaptureKind::recording, m_preferences.completeView());
    if (after.copy)
        m_library.copy(item);
    std::optional<QString> saved;
    if (after.save)
        saved = m_library.exportFile(m_library.filePath(item), item.createdAt, item);
    if (after.open) {
        if (m_environment.openMedia)
            m_environment.openMedia(item);
    } else if (after.quickAccess) {
        showCard(item, region, saved);
    }
    if (saved && (after.open || !after.quickAccess) && m_environment.showSaved)
        m_environment.showSaved(*saved);
    answer(true);
}

void RecordingDelivery::showCard(
    const LibraryItem &stored, const CaptureRegion &region, const std::optional<QString> &saved)
{
    std::optional<QString> status;
    if (saved)
        status = QStringLiteral("Saved to ") + QFileInfo(*saved).dir().dirName();
    const quint32 display = m_environment.cardDisplay ? m_environment.cardDisplay(region) : region.displayID;
    const LibraryItem item = m_library.current(stored).value_or(stored);
    const QString media = m_library.filePath(item);
    const QuickAccessLayout layout(QuickAccessSettings(m_preferences.completeView()).size);
    const int pixels = thumbnailPixels(layout.width);
    if (!m_environment.firstFrame || media.isEmpty())
        return;
    QPointer<RecordingDelivery> self(this);
    const auto read
        = [firstFrame = m_environment.firstFrame, duration = m_environment.duration, media, pixels, kind = item.kind] {
              return std::pair<QImage, std::optional<double>>(
                  firstFrame(media, pixels), duration ? duration(media, kind) : std::nullopt);
          };
    whenReady(QtConcurrent::run(read), this,
        [self, item, status, display](const std::pair<QImage, std::optional<double>> &facts) {
            // A recording whose first frame cannot be decoded gets no card, silently.
            if (!self || facts.first.isNull())
                return;
            PresentedRecording card;
            card.item = item;
            card.firstFrame = facts.first;
            card.duration = facts.second.value_or(0);
            card.status = status;
            self->m_quickAccess.showRecording(card, display);
        });
}
