/*
 * Opens library items in viewer windows and tracks the ones that are open. A new viewer is made
 * hidden and listed at once, then its file's facts are requested; when they arrive, the viewer
 * either presents itself or is dropped with an alert. The list thus also holds viewers that are
 * not showing yet, which stops a second request for the same item from opening a second window.
 */
#include "Framewright/Editor/MediaViewerSet.h"

#include "Framewright/Editor/MediaViewerWindow.h"
#include "Framewright/Media/Thumbnails.h"
#include "Platform/Media/MediaReader.h"

#include <QCoreApplication>

MediaViewerSet::MediaViewerSet(PreferencesStore &preferences, Thumbnails *thumbnails, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_thumbnails(thumbnails ? thumbnails : new Thumbnails(std::make_shared<MediaReader>(), this))
{ }

MediaViewerSet::~MediaViewerSet()
{
    // The viewers are made without a parent, so nothing else deletes them when the set goes.
    for (const QPointer<MediaViewerWindow> &viewer : std::as_const(m_viewers))
        delete viewer.data();
}

void MediaViewerSet::setAlert(std::function<void(const QString &)> alert)
{
    m_alert = std::move(alert);
}

QList<MediaViewerWindow *> MediaViewerSet::windows() const
{
    QList<MediaViewerWindow *> open;
    for (const QPointer<MediaViewerWindow> &viewer : m_viewers) {
        // The guarded pointer turns null when a window is destroyed elsewhere; such entries are
        // skipped, not returned as null.
        if (viewer)
            open.append(viewer);
    }
    return open;
}

void MediaViewerSet::show(const LibraryItem &item, MediaViewerWindow::Library library, bool autoplay)
{
    for (const QPointer<MediaViewerWindow> &viewer : std::as_const(m_viewers)) {
        if (viewer && viewer->item().id == item.id) {
            // One still reading its file shows itself when it has read it.
            if (viewer->isVisible() || viewer->isMinimized())
                viewer->bringForward(autoplay);
            // A viewer still waiting for its facts keeps the autoplay choice of the request that
            // made it.
            return;
        }
    }
    auto *viewer = new MediaViewerWindow(item, library, m_preferences, nullptr, m_notes);
    m_viewers.append(viewer);
    // Closing just hides the window, so the set deletes it here. Deletion is deferred because the
    // signal comes from inside the viewer's own close event.
    connect(viewer, &MediaViewerWindow::closed, this, [this, viewer] {
        m_viewers.removeAll(viewer);
        viewer->deleteLater();
    });
    Q_EMIT windowMade(viewer);

    QPointer<MediaViewerWindow> guarded(viewer);
    m_thumbnails->info(item, viewer->filePath())
        .then(QCoreApplication::instance(),
            [self = QPointer(this), guarded, autoplay, item](const LibraryMediaInfo &info) {
                // The application is the context: the set may be gone by the time the facts arrive.
                if (!self || !guarded || !self->m_viewers.contains(guarded))
                    return;
                // A viewer closed in the meantime may still await deletion, hence the list check
                // above as well as the null check.
                if (guarded->present(info, autoplay))
                    return;
                // The failed window was never shown, so no close signal will remove it. Deferred
                // deletion keeps it alive long enough for its problem text to be read below.
                self->m_viewers.removeAll(guarded);
                guarded->deleteLater();
                if (self->m_alert) {
                    QString text = QStringLiteral("Lumatrope could not open this %1.")
                                       .arg(item.kind == LibraryMediaKind::gif ? QStringLiteral("GIF")
                                                                               : QStringLiteral("recording"));
                    if (!guarded->problem().isEmpty())
                        text += QStringLiteral("\n\n") + guarded->problem();
                    self->m_alert(text);
                }
            });
}
