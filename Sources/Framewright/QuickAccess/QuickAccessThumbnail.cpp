#include "Framewright/QuickAccess/QuickAccessThumbnail.h"

#include "Framewright/Design/StackedDragImage.h"
#include "Framewright/QuickAccess/ClickOrDrag.h"
#include "FramewrightCore/Imaging/LayerImage.h"
#include "FramewrightPixels/Blur/GaussianBlur.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QVariantAnimation>

namespace {

constexpr int curtainFadeMs = 200;
const QColor curtainTint(0, 0, 0, int(0.3 * 255));

// Draws the picture over the rectangle, filling it and cropping what falls outside.
void drawFilling(QPainter &painter, const QRectF &rect, const QImage &image)
{
    if (image.isNull() || rect.isEmpty())
        return;
    const QSizeF size = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(
        rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(), size.height());
    painter.drawImage(target, image);
}

} // namespace

QuickAccessThumbnail::QuickAccessThumbnail(
    const QImage &image, bool isRecording, qreal radius, qreal aspect, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
    , m_shown(LayerImage::filling(aspect, image, LayerImage::maxSide))
    , m_radius(radius)
    , m_curtainFade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(isRecording ? QStringLiteral("Recording") : QStringLiteral("Capture"));
    setToolTip(QString());
    setWhatsThis(
        isRecording ? QStringLiteral("Plays the recording") : QStringLiteral("Opens the capture in the editor"));
    m_curtainFade->setDuration(curtainFadeMs);
    m_curtainFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_curtainFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_curtainOpacity = value.toReal();
        update();
    });

    // The blurred copy reads only the fixed shown picture; its answer is dropped if the view is gone.
    QPointer<QuickAccessThumbnail> self(this);
    const QImage source = m_shown;
    QThreadPool::globalInstance()->start([self, source] {
        const QImage blurred = CardCurtain::blurred(source);
        QMetaObject::invokeMethod(
            qApp,
            [self, blurred] {
                if (!self)
                    return;
                self->m_curtainImage = blurred;
                self->update();
                Q_EMIT self->curtainReady();
            },
            Qt::QueuedConnection);
    });
}

void QuickAccessThumbnail::setCurtained(bool curtained)
{
    if (curtained == m_curtained)
        return;
    m_curtained = curtained;
    m_curtainFade->stop();
    m_curtainFade->setStartValue(m_curtainOpacity);
    m_curtainFade->setEndValue(curtained ? 1.0 : 0.0);
    m_curtainFade->start();
}

QImage QuickAccessThumbnail::drawnPicture() const
{
    // Scaled once per size: drawing the whole capture scaled down (a 4K screenshot into a card) took
    // the GUI thread milliseconds at every repaint of the card.
    const QSizeF drawn = QSizeF(m_shown.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QSize pixels = (drawn * devicePixelRatioF()).toSize();
    if (m_shown.isNull() || pixels.isEmpty() || pixels.width() >= m_shown.width()
        || pixels.height() >= m_shown.height())
        return m_shown;
    if (m_drawn.size() != pixels)
        m_drawn = m_shown.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return m_drawn;
}

void QuickAccessThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(shape);
    drawFilling(painter, rect(), drawnPicture());
    if (m_curtainOpacity <= 0)
        return;
    painter.setOpacity(m_curtainOpacity);
    drawFilling(painter, rect(), m_curtainImage);
    painter.fillRect(rect(), curtainTint);
}

void QuickAccessThumbnail::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPoint = event->scenePosition();
    m_pressInWidget = event->position().toPoint();
    m_isDragging = false;
    // Made afresh at each press: a rename since the last one changes the file's name.
    m_file.reset();
    m_group.reset();
    prepareDrag(event->modifiers().testFlag(Qt::ControlModifier) && m_groupSource);
}

void QuickAccessThumbnail::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPoint || m_isDragging)
        return;
    if (ClickOrDrag::startsDrag(*m_pressPoint, event->scenePosition()))
        beginDrag(event->globalPosition().toPoint(), event->modifiers());
}

void QuickAccessThumbnail::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // A release anywhere clicks, as long as no drag started.
    const bool click = m_pressPoint && !m_isDragging;
    m_pressPoint.reset();
    if (m_file.waiting() || m_group.waiting()) {
        m_file.release();
        m_group.release();
        return;
    }
    if (click)
        Q_EMIT clicked();
}

namespace {

// A drop into another program asks for the data after the drag has returned, and a card that closes
// on its drop goes meanwhile: the drag must not die with it. The platform deletes it when the drop
// has been served.
QDrag *keptDrag(QObject *source)
{
    auto *drag = new QDrag(source);
    drag->setParent(QCoreApplication::instance());
    return drag;
}

} // namespace

QPixmap QuickAccessThumbnail::liftedPixmap() const
{
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap((QSizeF(size()) * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(shape);
    drawFilling(painter, rect(), drawnPicture());
    return pixmap;
}

void QuickAccessThumbnail::prepareDrag(bool group)
{
    if (group)
        m_group.prepareOnce(m_groupSource);
    else
        m_file.prepareOnce(m_fileSource);
}

void QuickAccessThumbnail::beginDrag(const QPoint &globalPosition, Qt::KeyboardModifiers modifiers)
{
    m_isDragging = true;
    // Ready at once unless the library's writer is still busy with what came before.
    const auto single = [this, globalPosition] {
        prepareDrag(false);
        m_file.begin([this, globalPosition](const QUrl &file) { beginSingleDrag(globalPosition, file); },
            [this] { abandonDrag(); });
    };
    if ((modifiers & Qt::ControlModifier) && m_groupSource) {
        prepareDrag(true);
        m_group.begin(
            [this, single](const std::optional<QuickAccessGroupDrag> &group) {
                if (group)
                    beginGroupDrag(*group);
                else
                    single();
            },
            [this] { abandonDrag(); });
        return;
    }
    single();
}

void QuickAccessThumbnail::abandonDrag()
{
    m_isDragging = false;
    m_pressPoint.reset();
    m_file.reset();
    m_group.reset();
    Q_EMIT dragFinished(Qt::IgnoreAction);
}

void QuickAccessThumbnail::beginSingleDrag(const QPoint &globalPosition, const QUrl &file)
{
    QPointer<QuickAccessThumbnail> self(this);
    auto *drag = keptDrag(this);
    drag->setMimeData(QuickAccessDragData::single(file.isEmpty() ? m_fileURL : file, m_image));
    drag->setPixmap(liftedPixmap());
    // The picture lifts off where it lies under the pointer.
    const QPoint local = mapFromGlobal(globalPosition);
    drag->setHotSpot(rect().contains(local) ? local : m_pressInWidget);
    // Only copying: modifier keys cannot turn the drag into a move or a link.
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (!self)
        return;
    m_pressPoint.reset();
    if (action != Qt::IgnoreAction)
        Q_EMIT dropped();
    Q_EMIT dragFinished(action);
}

void QuickAccessThumbnail::beginGroupDrag(const QuickAccessGroupDrag &group)
{
    QPointer<QuickAccessThumbnail> self(this);
    auto *drag = keptDrag(this);
    drag->setMimeData(QuickAccessDragData::group(group));
    const qreal dpr = devicePixelRatioF();
    drag->setPixmap(QPixmap::fromImage(StackedDragImage::image(group.images.mid(0, 3), dpr)));
    drag->setHotSpot(StackedDragImage::hotSpot);
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (action != Qt::IgnoreAction && group.dropped)
        group.dropped();
    if (!self)
        return;
    m_pressPoint.reset();
    Q_EMIT dragFinished(action);
}
