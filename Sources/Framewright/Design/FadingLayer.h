#pragma once

#include <QWidget>

// A clear widget whose children fade in and out together: each of them paints at the layer's
// opacity (opacityOf). QGraphicsOpacityEffect did this by painting the children into a picture of
// its own and laying that over the window; it kept the picture of a child that moved, so a card's
// buttons showed twice after Save, and on a window without a compositor the picture's clear parts
// showed as a grey box.
class FadingLayer : public QWidget
{
    Q_OBJECT

public:
    explicit FadingLayer(QWidget *parent = nullptr);

    qreal opacity() const { return m_opacity; }
    // Repaints the layer and its children at the new opacity.
    void setOpacity(qreal opacity);

    // The opacity a widget paints at: that of every layer it lies in, 1 in none.
    static qreal opacityOf(const QWidget *widget);

private:
    qreal m_opacity = 1.0;
};
