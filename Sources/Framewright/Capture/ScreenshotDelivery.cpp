#include "Framewright/Capture/ScreenshotDelivery.h"

#include "Framewright/Capture/QuickAccessPresenter.h"
#include "Framewright/Library/CaptureLibrary.h"
#include "FramewrightCore/Geometry/FramewrightGeometry.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Imaging/ScreenshotProcessing.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/ScreenshotSettings.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include <cmath>

ScreenshotDelivery::ScreenshotDelivery(Environment environment, CaptureLibrary &library,
    PreviousCaptureArea &previousArea, const PreferencesStore &preferences, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_library(library)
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

void ScreenshotDelivery::notice(const QString &title, const QString &message, const QString &symbol)
{
    if (m_environment.notice)
        m_environment.notice(title, message, symbol);
}

void ScreenshotDelivery::deliver(const QImage &image, SelectionMode mode, LibraryCaptureSource source,
    const std::optional<CaptureRegion> &region, const std::optional<CaptureApp> &app,
    const std::optional<AfterCaptureSettings> &after)
{
    if (m_environment.playShutter)
        m_environment.playShutter();

    std::optional<CaptureApp> owner = app;
    if (!owner && region) {
        const auto &lookup
            = source == LibraryCaptureSource::fullscreen ? m_environment.appForScreen : m_environment.appForArea;
        if (lookup)
            owner = lookup(*region);
    }

    const ScreenshotSettings settings(m_preferences.completeView());
    std::optional<qreal> scale;
    if (region && m_environment.displayScale)
        scale = m_environment.displayScale(region->displayID);
    if (!scale && m_environment.pointerDisplay)
        scale = m_environment.pointerDisplay().second;

    QImage processed = image;
    const ScreenshotProcessing processing { settings.convertToSRGB, settings.retinaAt1x, settings.border };
    if (mode != SelectionMode::text && !processing.changesNothing())
        processed = processing.apply(image, scale.value_or(1));
    const QDateTime createdAt = QDateTime::currentDateTime();

    LibraryCaptureSource stored = source;
    if (mode == SelectionMode::text)
        stored = LibraryCaptureSource::text;
    else if (mode == SelectionMode::pin)
        stored = LibraryCaptureSource::pin;

    QPointer<ScreenshotDelivery> self(this);
    // The flow's step ends here; storing continues on the event loop.
    QMetaObject::invokeMethod(
        this,
        [self, processed, mode, stored, region, owner, createdAt, after] {
            if (!self)
                return;
            self->m_library.saveNamed(processed, stored, owner, createdAt,
                [self, processed, mode, region, after](std::optional<LibraryItem> item) {
                    if (self)
                        self->afterStoring(processed, mode, region, after, item);
                });
        },
        Qt::QueuedConnection);
}

void ScreenshotDelivery::afterStoring(const QImage &image, SelectionMode mode,
    const std::optional<CaptureRegion> &region, const std::optional<AfterCaptureSettings> &after,
    const std::optional<LibraryItem> &item)
{
    if (mode == SelectionMode::text) {
        readText(image, item);
        return;
    }
    if (mode == SelectionMode::pin) {
        m_library.pin(image, std::nullopt);
        Q_EMIT finished();
        return;
    }
    if (!item) {
        Q_EMIT finished();
        return;
    }
    if (m_previousArea.recordSavedCapture(item, region) && m_environment.previousAreaChanged)
        m_environment.previousAreaChanged();

    const AfterCaptureSettings actions
        = after.value_or(AfterCaptureSettings(CaptureKind::screenshot, m_preferences.completeView()));
    if (actions.copy) {
        m_library.copyImage(image);
        if (!actions.save && !actions.open && !actions.quickAccess)
            notice(QStringLiteral("Copied"), QStringLiteral("The capture is on the clipboard."),
                QStringLiteral("doc.on.clipboard"));
    }
    std::optional<QString> saved;
    if (actions.save)
        saved = m_library.exportImage(image, item->createdAt, item);
    if (actions.pin)
        m_library.pin(image, std::nullopt);
    bool cardShown = false;
    if (actions.open) {
        m_library.openEditor(image, item);
    } else if (actions.quickAccess) {
        std::optional<QString> status;
        if (saved)
            status = QStringLiteral("Saved to ") + QFileInfo(*saved).dir().dirName();
        showQuickAccess(image, item, status, region);
        cardShown = true;
    }
    if (saved && !cardShown && m_environment.showSaved)
        m_environment.showSaved(*saved);
    Q_EMIT finished();
}

void ScreenshotDelivery::readText(const QImage &image, const std::optional<LibraryItem> &item)
{
    QPointer<ScreenshotDelivery> self(this);
    m_library.recognize(image).then(this, [self, item](const QString &text) {
        if (!self)
            return;
        // A recognition that fails counts as no text, which is stored too: the item counts as read.
        if (item)
            self->m_library.storeOCRText(text, *item);
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        self->m_library.showRecognizedText(text);
        Q_EMIT self->finished();
    });
}

void ScreenshotDelivery::showQuickAccess(const QImage &image, const std::optional<LibraryItem> &item,
    const std::optional<QString> &status, const std::optional<CaptureRegion> &region)
{
    QuickAccessPresenter *cards = m_environment.quickAccess;
    if (!cards)
        return;
    std::pair<quint32, qreal> pointer { 0, 1 };
    if (m_environment.pointerDisplay)
        pointer = m_environment.pointerDisplay();
    std::optional<qreal> regionScale;
    std::optional<QRectF> regionFrame;
    if (region && m_environment.displayScale && m_environment.displayFrame) {
        regionScale = m_environment.displayScale(region->displayID);
        regionFrame = m_environment.displayFrame(region->displayID);
    }
    if (region && isShown(*region, image) && regionScale && regionFrame) {
        const DisplayGeometry display(region->displayID, *regionFrame, *regionScale);
        const QRectF start = FramewrightGeometry::globalRect(region->rect, display);
        const QuickAccessCard card { image, item, region->rect.size(), status };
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
    const QuickAccessCard card { image, item, QSizeF(image.width() / scale, image.height() / scale), status };
    cards->show(card, displayID, CardArrival::slide, true);
}
