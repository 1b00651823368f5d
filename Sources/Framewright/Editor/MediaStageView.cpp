#include "Framewright/Editor/MediaStageView.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/MediaViewerLayout.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVBoxLayout>

MediaStageView::MediaStageView(QWidget *parent) : QWidget(parent)
{
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("MediaFrame"));
    auto *layout = new QVBoxLayout(m_frame);
    // The hairline border: half a point of faint black around the media.
    layout->setContentsMargins(1, 1, 1, 1);
    // Painted here rather than through the frame's palette, which the media would inherit: a movie's
    // controls fill with the window colour, and took the border's near-black as theirs.
    m_frame->installEventFilter(this);
    auto *shadow = new QGraphicsDropShadowEffect(m_frame);
    shadow->setColor(QColor(0, 0, 0, 36));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 18);
    m_frame->setGraphicsEffect(shadow);
}

void MediaStageView::setMedia(QWidget *media, const QSizeF &aspect)
{
    delete m_media;
    m_media = media;
    m_aspect = aspect;
    if (media) {
        media->setParent(m_frame);
        m_frame->layout()->addWidget(media);
        media->show();
    }
    layoutFrame();
}

QRect MediaStageView::frameGeometry() const
{
    return m_frame->geometry();
}

void MediaStageView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::raised().resolve(palette()));
}

bool MediaStageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame && event->type() == QEvent::Paint)
        QPainter(m_frame).fillRect(m_frame->rect(), QColor(0, 0, 0, 31));
    return QWidget::eventFilter(watched, event);
}

void MediaStageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFrame();
}

void MediaStageView::layoutFrame()
{
    const QRect frame = MediaViewerLayout::frame(rect(), m_aspect);
    m_frame->setVisible(!frame.isEmpty());
    if (!frame.isEmpty())
        m_frame->setGeometry(frame);
}
