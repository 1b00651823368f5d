#pragma once

#include "Framewright/Design/PendingDrag.h"
#include "Framewright/QuickAccess/QuickAccessDrag.h"

#include <QImage>
#include <QPointF>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// The picture of a quick-access card: the capture cropped to the card's aspect with round corners,
// darkened under a blurred copy of itself (the curtain) on request. A click reports clicked(); a
// press that moves more than 3 points drags the card out (its file, else its picture, copy only), or
// all the cards when Ctrl is held and a group is on offer. dropped() follows a drag of this one card
// that a receiver accepted. The blurred copy is made once, on a worker.
class QuickAccessThumbnail : public QWidget
{
    Q_OBJECT

public:
    QuickAccessThumbnail(const QImage &image, bool isRecording, qreal radius, qreal aspect, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // The copy drawn: cropped to the aspect and size-limited.
    QImage shown() const { return m_shown; }
    QImage curtainImage() const { return m_curtainImage; }
    bool isCurtained() const { return m_curtained; }
    qreal curtainOpacity() const { return m_curtainOpacity; }
    // Fades the curtain in or out over 0.2 s; nothing when already so.
    void setCurtained(bool curtained);

    QUrl fileURL() const { return m_fileURL; }
    void setFileURL(const QUrl &url) { m_fileURL = url; }
    // Asked at each press, for the file a drag of this card carries; a non-empty answer wins over
    // fileURL.
    void setFileSource(QuickAccessFileSource source) { m_fileSource = std::move(source); }
    // Asked for a drag with Ctrl held; when it answers nothing, the single card is dragged.
    void setGroupDragSource(QuickAccessGroupSource source) { m_groupSource = std::move(source); }
    void setSummary(const QString &summary) { setAccessibleDescription(summary); }

    // Starts the drag-out (also from the card's buttons) once what it carries is made; dragFinished
    // tells when it is over, also when the button was let go before that.
    void beginDrag(const QPoint &globalPosition, Qt::KeyboardModifiers modifiers);
    bool isDragging() const { return m_isDragging; }

Q_SIGNALS:
    void clicked();
    void dropped();
    // Every drag ends with one, accepted or not (IgnoreAction when nothing took it).
    void dragFinished(Qt::DropAction action);
    void curtainReady();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Starts making what a drag carries, at the press, so that the drag need not wait for it.
    void prepareDrag(bool group);
    void beginSingleDrag(const QPoint &globalPosition, const QUrl &file);
    void beginGroupDrag(const QuickAccessGroupDrag &group);
    void abandonDrag();
    QPixmap liftedPixmap() const;
    // The shown picture at the size the card draws it.
    QImage drawnPicture() const;

    QImage m_image;
    QImage m_shown;
    mutable QImage m_drawn;
    QImage m_curtainImage;
    qreal m_radius;
    QUrl m_fileURL;
    QuickAccessFileSource m_fileSource;
    QuickAccessGroupSource m_groupSource;
    PendingDrag<QUrl> m_file;
    PendingDrag<std::optional<QuickAccessGroupDrag>> m_group;
    std::optional<QPointF> m_pressPoint; // window coordinates, while a press is pending
    QPoint m_pressInWidget;
    bool m_isDragging = false;
    bool m_curtained = false;
    qreal m_curtainOpacity = 0;
    QVariantAnimation *m_curtainFade = nullptr;
};
