#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// The page of the document view: the editor's background, the page's shadow and the picture. The
// picture is scaled once per zoom into a cached pixmap when it is shown smaller than its pixels; shown
// larger, only the part being painted is scaled, so no paint ever rescales the whole capture.
class EditorPageView : public QWidget
{
    Q_OBJECT

public:
    explicit EditorPageView(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void setPageRect(const QRect &rect);
    QRect pageRect() const { return m_pageRect; }
    // Unsmoothed pixels (zoomed far in) or smoothed.
    void setShowsPixels(bool showsPixels);
    bool showsPixels() const { return m_showsPixels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QPixmap &scaledPixmap();

    QImage m_picture;
    QRect m_pageRect;
    bool m_showsPixels = false;
    QPixmap m_full;
    QPixmap m_scaled;
    qint64 m_scaledKey = 0;
    QSize m_scaledSize;
    bool m_scaledSharp = false;
};
