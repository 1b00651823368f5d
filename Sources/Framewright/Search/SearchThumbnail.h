#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>

class IntelligenceRing;
class QGraphicsOpacityEffect;
class QVariantAnimation;

// The picture of the search panel: the capture scaled to fill a small rounded box, with the
// intelligence ring around it while the model download is offered.
class SearchThumbnail : public QWidget
{
    Q_OBJECT

public:
    enum class Look { plain, offered };

    explicit SearchThumbnail(QWidget *parent = nullptr);

    // The box for a picture of that many pixels: 96 × 72 without one; else the picture scaled to fit
    // 96 × 72, at least 36 × 28.
    static QSize fittedSize(const QSize &pixels);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    Look look() const { return m_look; }
    void setLook(Look look);
    QSize boxSize() const { return fittedSize(m_image.size()); }
    // The ring's opacity now (0 when not offered).
    qreal ringOpacity() const;

    void setReduceMotionSource(std::function<bool()> source);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect boxRect() const;

    QImage m_image;
    Look m_look = Look::plain;
    IntelligenceRing *m_ring = nullptr;
    QGraphicsOpacityEffect *m_ringOpacity = nullptr;
    QVariantAnimation *m_fade = nullptr;
    std::function<bool()> m_reduceMotion;
};

// A button that reads as a link: small, underlined, brighter under the pointer.
class SearchLinkButton : public QWidget
{
    Q_OBJECT

public:
    explicit SearchLinkButton(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont linkFont() const;

    QString m_text;
    bool m_hovering = false;
    bool m_pressed = false;
};
