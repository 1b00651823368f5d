#include "Framewright/QuickAccess/CapturePreviewView.h"

#include "Framewright/Design/Motion.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Media/MoviePlayerView.h"
#include "Framewright/QuickAccess/CardButtons.h"
#include "Framewright/QuickAccess/CardPieces.h"
#include "Framewright/QuickAccess/HoverTracker.h"
#include "FramewrightCore/Layout/CapturePreviewLayout.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"
#include "Platform/Media/ImageDecodeBound.h"

#include <QMovie>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int buttonPadding = 10;

QPainterPath plateShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, QuickAccessLayout::radius, QuickAccessLayout::radius);
    return path;
}

// The plate's own widget: it carries the hover tracking and the buttons, and draws nothing.
class PreviewPlate : public QWidget
{
public:
    using QWidget::QWidget;
};

} // namespace

CapturePreviewView::CapturePreviewView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_plate = new PreviewPlate(this);
    m_plate->setAttribute(Qt::WA_TranslucentBackground);
    const QuickAccessControls controls(QuickAccessSize::medium);
    m_close = new QuickCornerButton(QStringLiteral("xmark"), QStringLiteral("Close the preview"), controls, m_plate);
    m_pin = new QuickCornerButton(QStringLiteral("pin"), QStringLiteral("Pin to the screen"), controls, m_plate);
    connect(m_close, &CardButton::clicked, this, &CapturePreviewView::closeRequested);
    connect(m_pin, &CardButton::clicked, this, &CapturePreviewView::pinRequested);
    auto *hover = new HoverTracker(m_plate);
    connect(hover, &HoverTracker::hoverChanged, this, [this](bool inside) {
        m_hovering = inside;
        updateButtons();
    });
    updateButtons();
}

CapturePreviewView::~CapturePreviewView()
{
    releasePlayer();
}

void CapturePreviewView::releasePlayer()
{
    if (!m_player)
        return;
    // A closed preview keeps no decoder running and no sound playing.
    m_player->release();
    m_player->hide();
    m_player->deleteLater();
    m_player = nullptr;
}

void CapturePreviewView::setContent(const std::optional<CapturePreview::Content> &content)
{
    const bool sameCapture = content && m_content && content->id == m_content->id && content->path == m_content->path;
    m_content = content;
    if (!sameCapture) {
        delete m_movie;
        m_movie = nullptr;
        // Only a regular file, never a pipe the player would wait on for ever, and only a picture whose
        // header asks no more of the memory than the bound admits.
        if (content && content->kind == LibraryMediaKind::gif && !content->path.isEmpty())
            m_movie = ImageDecodeBound::movie(content->path, this);
        if (m_movie) {
            m_movie->setCacheMode(QMovie::CacheNone);
            connect(m_movie, &QMovie::frameChanged, this, [this] { QWidget::update(); });
            // Under reduced motion the GIF stands still on its first frame.
            if (Motion::reduceMotion())
                m_movie->jumpToFrame(0);
            else
                m_movie->start();
        }
        releasePlayer();
        if (content && content->kind == LibraryMediaKind::movie && !content->path.isEmpty()) {
            // The movie plays at once with its sound, in the media viewer's player, over its first frame.
            m_player = new MoviePlayerView(content->path, m_plate);
            // The keyboard stays with the preview's opener: Space there closes the preview.
            m_player->setFocusPolicy(Qt::NoFocus);
            m_player->lower();
            m_player->show();
            layoutPlate();
            m_player->play();
        }
    }
    updateButtons();
    QWidget::update();
}

void CapturePreviewView::setContentSize(const QSizeF &size)
{
    if (m_content)
        m_content->size = size;
    layoutPlate();
    QWidget::update();
}

void CapturePreviewView::setImage(const QImage &image)
{
    m_image = image;
    QWidget::update();
}

void CapturePreviewView::setMediaSize(const QSizeF &size)
{
    m_mediaSize = size;
    layoutPlate();
    QWidget::update();
}

void CapturePreviewView::setCanPin(bool canPin)
{
    m_canPin = canPin;
    updateButtons();
}

QRect CapturePreviewView::plateRect() const
{
    return rect().adjusted(
        CapturePreview::margin, CapturePreview::margin, -CapturePreview::margin, -CapturePreview::margin);
}

QRectF CapturePreviewView::mediaRect() const
{
    const QRect plate = plateRect();
    const QSizeF medium = m_content ? m_content->size : QSizeF();
    return CapturePreviewLayout::mediaRect(medium, plate.size()).translated(plate.topLeft());
}

void CapturePreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPlate();
}

void CapturePreviewView::layoutPlate()
{
    const QRect plate = plateRect();
    m_plate->setGeometry(plate);
    m_close->move(buttonPadding, buttonPadding);
    m_pin->move(plate.width() - buttonPadding - m_pin->width(), buttonPadding);
    if (m_player)
        m_player->setGeometry(mediaRect().translated(-plate.topLeft()).toAlignedRect());
}

void CapturePreviewView::updateButtons()
{
    m_close->setVisible(m_hovering);
    m_pin->setVisible(m_hovering && m_canPin);
}

void CapturePreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF plate = plateRect();
    const QPainterPath shape = plateShape(plate);
    if (testAttribute(Qt::WA_TranslucentBackground) && window()->testAttribute(Qt::WA_TranslucentBackground)) {
        for (int i = 8; i >= 1; --i) {
            const qreal spread = 24.0 * i / 8;
            painter.fillPath(plateShape(plate.translated(0, 10).adjusted(-spread, -spread, spread, spread)),
                QColor(0, 0, 0, int(0.28 * 255 / 8 * (9 - i) / 4.5)));
        }
        painter.fillPath(plateShape(plate.translated(0, 0.5).adjusted(-1, -1, 1, 1)), QColor(0, 0, 0, int(0.14 * 255)));
    }
    painter.fillPath(shape, Theme::raised().resolve(palette()));
    if (m_content) {
        painter.save();
        painter.setClipPath(shape);
        const QRectF media = mediaRect();
        // The opener's picture lies under a playing GIF until its first frame is in.
        const QImage frame = m_movie && m_movie->currentImage().width() > 0 ? m_movie->currentImage() : m_image;
        if (!frame.isNull())
            painter.drawImage(media, frame);
        painter.restore();
    }
    QuickAccessRim::paint(painter, shape);
}
