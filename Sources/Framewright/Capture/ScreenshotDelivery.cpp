#include "Framewright/Capture/ScreenshotDelivery.h"

#include "Framewright/Capture/QuickAccessPresenter.h"
#include "FramewrightCore/Concurrency/LaterTurn.h"
#include "FramewrightCore/Concurrency/WhenReady.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Imaging/ScreenshotProcessing.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

ScreenshotDelivery::ScreenshotDelivery(Parts parts, Library library, PreviousCaptureArea &previousArea,
    const PreferencesStore &preferences, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_storing(library)
    , m_exporting(library)
    , m_copying(library)
    , m_text(library)
    , m_editing(library)
    , m_presenting(library)
    , m_previousArea(previousArea)
    , m_preferences(preferences)
{ }

bool ScreenshotDelivery::isShown(const CaptureRegion &region, const QImage &image)
{
    const QRectF &r = region.rect;
    if (!(r.width() > 0 && r.height() > 0) || image.width() < 1 || image.height() < 1)
        return false;
    const qreal regionAspect = r.width() / r.height();
    const qreal imageAspect = qreal(image.width()) / image.height();
    return std::abs(regionAspect / imageAspect - 1) <= 0.02;
}

void ScreenshotDelivery::deliver(const QImage &image, SelectionMode mode, LibraryCaptureSource source,
    const std::optional<CaptureRegion> &region, const std::optional<CaptureApp> &app,
    const std::optional<AfterCaptureSettings> &after)
{
    // The text is read beside the store rather than after it: the clipboard waits for the reading
    // alone, and the text joins the record once both have answered.
    std::shared_ptr<TextEnding> textEnding;
    if (mode == SelectionMode::text) {
        textEnding = std::make_shared<TextEnding>();
        // This reading is the capture's one: the background reader, which may look at the library as
        // soon as the record is written, leaves the record to it.
        textEnding->claim = m_text.claimTextReading();
        readText(image, textEnding);
    }
    // The shutter tells the user the capture is taken, so it sounds once the picture is on disk: the
    // pixels are written as they are, a matter of milliseconds, while storing it in the library takes
    // far longer. A copy that cannot be written does not hold the sound back.
    QPointer<ScreenshotDelivery> self(this);
    QFuture<QString> safekept = m_storing.safekeep(image);
    if (safekept.isFinished()) {
        Q_EMIT shutter();
    } else {
        // The application outlives the delivery: a copy that answers after it is gone is let be.
        safekept.then(QCoreApplication::instance(), [self](const QString &) {
            if (self)
                Q_EMIT self->shutter();
        });
    }

    CaptureAppQuery ownerQuery;
    if (!app && region && m_parts.apps)
        ownerQuery = source == LibraryCaptureSource::fullscreen ? m_parts.apps->screenQuery(*region)
                                                                : m_parts.apps->areaQuery(*region);

    const ScreenshotSettings settings(m_preferences.completeView());
    std::optional<qreal> scale;
    if (region && m_parts.displays)
        scale = m_parts.displays->scale(region->displayID);
    if (!scale && m_parts.displays)
        scale = m_parts.displays->pointerDisplay().second;

    const ScreenshotProcessing processing { settings.convertToSRGB, settings.retinaAt1x, settings.border };
    const bool processes = mode != SelectionMode::text && !processing.changesNothing();
    const QDateTime createdAt = QDateTime::currentDateTime();

    LibraryCaptureSource stored = source;
    if (mode == SelectionMode::text)
        stored = LibraryCaptureSource::text;
    else if (mode == SelectionMode::pin)
        stored = LibraryCaptureSource::pin;

    // The clipboard takes the PNG as soon as it is made: the library's file and its record are
    // written to disk meanwhile, and a library that fails does not keep the capture from the clipboard.
    const bool copies = mode != SelectionMode::text && mode != SelectionMode::pin
        && after.value_or(AfterCaptureSettings(CaptureKind::screenshot, m_preferences.completeView())).copy;
    auto copied = std::make_shared<bool>(false);
    // The flow's step ends here: processing a large picture, encoding and storing it run on workers,
    // and the rest follows on this thread when they answer. The owner's window list is read from the
    // X server beside the processing and the encoding, so a busy server holds up neither them nor this
    // thread; only the record waits for it.
    QFuture<std::optional<CaptureApp>> ownerLookup
        = ownerQuery ? QtConcurrent::run(std::move(ownerQuery)) : QtFuture::makeReadyFuture(app);
    auto store = [self, mode, stored, region, createdAt, after, copies, copied, safekept, textEnding, ownerLookup](
                     const QImage &processed) {
        if (!self)
            return;
        std::function<void(const QByteArray &)> encoded;
        if (copies) {
            encoded = [self, processed, copied](const QByteArray &png) {
                if (!self)
                    return;
                self->m_copying.copyImage(processed, png);
                *copied = true;
            };
        }
        self->m_storing.saveNamed(
            processed, stored, ownerLookup, createdAt,
            [self, processed, mode, region, after, createdAt, copied, textEnding](
                const LibraryStoring::SavedCapture &saved) {
                if (textEnding && textEnding->claim && saved.item)
                    textEnding->claim->bind(saved.item->id);
                // The rest follows on a later turn of the event loop: the library's windows take in the
                // new record first, and that and a new card together hold the GUI thread longer than a
                // frame.
                if (self) {
                    onLaterTurn(
                        self.data(), [self, processed, mode, region, after, saved, createdAt, copied, textEnding] {
                            self->afterStoring(processed, mode, region, after, saved, createdAt, *copied, textEnding);
                        });
                }
            },
            encoded, safekept);
    };
    if (processes) {
        whenReady(QtConcurrent::run([image, processing, scale] { return processing.apply(image, scale.value_or(1)); }),
            this, store);
        return;
    }
    // Nothing to process: the picture goes to the library's writer at once, without a hop to a worker
    // and back (on a busy machine each thread woken queues for a processor first).
    store(image);
}

void ScreenshotDelivery::afterStoring(const QImage &image, SelectionMode mode,
    const std::optional<CaptureRegion> &region, const std::optional<AfterCaptureSettings> &after,
    const LibraryStoring::SavedCapture &saved, const QDateTime &createdAt, bool copied,
    const std::shared_ptr<TextEnding> &textEnding)
{
    const std::optional<LibraryItem> &item = saved.item;
    if (mode == SelectionMode::text) {
        textEnding->item = item;
        storeText(textEnding);
        return;
    }
    if (mode == SelectionMode::pin) {
        m_presenting.pin(image, std::nullopt);
        Q_EMIT finished();
        return;
    }
    // The menus learn of the new previous area through the preferences it is stored in.
    m_previousArea.recordSavedCapture(item, region);

    // A library that could not take the capture does not keep it from the clipboard or the export
    // folder: neither needs the library.
    const AfterCaptureSettings actions
        = after.value_or(AfterCaptureSettings(CaptureKind::screenshot, m_preferences.completeView()));
    if (actions.copy) {
        if (!copied)
            m_copying.copyImage(image, saved.png);
        if (!actions.save && !actions.open && !actions.quickAccess && item)
            Q_EMIT notice(QStringLiteral("Copied"), QStringLiteral("The capture is on the clipboard."),
                QStringLiteral("doc.on.clipboard"));
    }
    if (!actions.save) {
        afterExport(image, region, actions, item, std::nullopt);
        return;
    }
    QPointer<ScreenshotDelivery> self(this);
    m_exporting.exportImageInBackground(image, saved.png, item ? item->createdAt : createdAt, item,
        [self, image, region, actions, item](std::optional<QString> path) {
            if (self)
                self->afterExport(image, region, actions, item, path);
        });
}

void ScreenshotDelivery::afterExport(const QImage &image, const std::optional<CaptureRegion> &region,
    const AfterCaptureSettings &actions, const std::optional<LibraryItem> &item, const std::optional<QString> &saved)
{
    if (actions.pin)
        m_presenting.pin(image, std::nullopt);
    bool cardShown = false;
    if (actions.open) {
        m_editing.openEditor(image, item);
    } else if (actions.quickAccess && item) {
        std::optional<QString> status;
        if (saved)
            status = QStringLiteral("Saved to ") + QFileInfo(*saved).dir().dirName();
        showQuickAccess(image, item, status, region);
        cardShown = true;
    }
    if (saved && !cardShown)
        Q_EMIT savedToExportFolder(*saved);
    Q_EMIT finished();
}

void ScreenshotDelivery::expect(SelectionMode mode)
{
    // Loading the engine takes longer than reading a paragraph with it; it is done while the area is
    // chosen.
    if (mode == SelectionMode::text)
        Q_EMIT textReadingExpected();
}

void ScreenshotDelivery::readText(const QImage &image, const std::shared_ptr<TextEnding> &ending)
{
    QPointer<ScreenshotDelivery> self(this);
    whenReady(m_text.recognize(image), this, [self, ending](const QString &text) {
        if (!self)
            return;
        // A recognition that fails counts as no text, which is stored too: the item counts as read.
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        self->m_text.showRecognizedText(text);
        ending->text = text;
        self->storeText(ending);
    });
}

void ScreenshotDelivery::storeText(const std::shared_ptr<TextEnding> &ending)
{
    if (!ending->text || !ending->item)
        return;
    // A capture the library could not take has its text on the clipboard alone.
    const std::optional<LibraryItem> &item = *ending->item;
    if (!item) {
        Q_EMIT finished();
        return;
    }
    QPointer<ScreenshotDelivery> self(this);
    m_text.storeOCRText(*ending->text, *item, [self, ending] {
        // Written or not, the text capture is done with the item.
        ending->claim.reset();
        if (self)
            Q_EMIT self->finished();
    });
}

void ScreenshotDelivery::showQuickAccess(const QImage &image, const std::optional<LibraryItem> &item,
    const std::optional<QString> &status, const std::optional<CaptureRegion> &region)
{
    QuickAccessPresenter *cards = m_parts.quickAccess;
    if (!cards)
        return;
    std::pair<quint32, qreal> pointer { 0, 1 };
    if (m_parts.displays)
        pointer = m_parts.displays->pointerDisplay();
    std::optional<qreal> regionScale;
    std::optional<QRectF> regionFrame;
    if (region && m_parts.displays) {
        regionScale = m_parts.displays->scale(region->displayID);
        regionFrame = m_parts.displays->frame(region->displayID);
    }
    if (region && isShown(*region, image) && regionScale && regionFrame) {
        const DisplayGeometry display(region->displayID, *regionFrame, *regionScale);
        const QRectF start = FramewrightGeometry::globalRect(region->rect, display);
        const PresentedCard card { image, item, region->rect.size(), status };
        const quint32 displayID = region->displayID;
        QPointer<ScreenshotDelivery> self(this);
        cards->playShutter(image, start, displayID, [self, cards, card, displayID] {
            if (self)
                cards->show(card, displayID, CardArrival::landed, true);
        });
        return;
    }
    const quint32 displayID = regionScale ? region->displayID : pointer.first;
    const qreal scale = regionScale.value_or(pointer.second);
    const PresentedCard card { image, item, QSizeF(image.width() / scale, image.height() / scale), status };
    cards->show(card, displayID, CardArrival::slide, true);
}
