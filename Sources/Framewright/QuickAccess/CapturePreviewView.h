#pragma once

#include "Framewright/QuickAccess/CapturePreview.h"

#include <QWidget>

class MoviePlayerView;
class QMovie;
class QuickCornerButton;

// The face of the capture preview: the picture (or the playing GIF, or the playing movie over its
// first frame) on a
// raised rounded plate with a shadow, inside a transparent margin; a close button at the top-left and,
// when allowed, a pin button at the top-right while the pointer is over the plate.
class CapturePreviewView : public QWidget
{
    Q_OBJECT

public:
    explicit CapturePreviewView(QWidget *parent = nullptr);
    ~CapturePreviewView() override;

    void setContent(const std::optional<CapturePreview::Content> &content);
    const std::optional<CapturePreview::Content> &content() const { return m_content; }
    void setContentSize(const QSizeF &size);
    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setMediaSize(const QSizeF &size);
    QSizeF mediaSize() const { return m_mediaSize; }
    void setCanPin(bool canPin);
    bool canPin() const { return m_canPin; }

    bool isHovering() const { return m_hovering; }
    // The plate in this widget's coordinates, and the picture inside it.
    QRect plateRect() const;
    QRectF mediaRect() const;
    QWidget *plate() const { return m_plate; }
    QuickCornerButton *closeButton() const { return m_close; }
    QMovie *movie() const { return m_movie; }
    // The player of a movie, playing from the moment the movie is shown; none for other captures.
    MoviePlayerView *player() const { return m_player; }

Q_SIGNALS:
    void closeRequested();
    void pinRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPlate();
    void updateButtons();
    void releasePlayer();

    std::optional<CapturePreview::Content> m_content;
    QImage m_image;
    QSizeF m_mediaSize;
    bool m_canPin = false;
    bool m_hovering = false;
    QWidget *m_plate = nullptr;
    QuickCornerButton *m_close = nullptr;
    QuickCornerButton *m_pin = nullptr;
    QMovie *m_movie = nullptr;
    MoviePlayerView *m_player = nullptr;
};
